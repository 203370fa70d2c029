#pragma once
// What the configuration window asks of each of its pages: open its data
// when it is shown, post or cancel its pending edits on OK or Cancel, and
// ask about them when the window closes.

namespace vesk {

class ConfigurationPage {
public:
    virtual ~ConfigurationPage() = default;
    // Each time the user moves to the page, before it is shown; an open
    // data set stays open and in place.
    virtual void OpenFrame() = 0;
    // Posts each data set being edited or inserted; a refusal raises.
    virtual void Post() = 0;
    virtual void Cancel() = 0;
    // Asks, for each data set being edited or inserted, whether to save it:
    // Yes posts, No cancels, Cancel clears canClose and leaves the edit.
    virtual void OnCloseQuery(bool& canClose) = 0;
};

} // namespace vesk
