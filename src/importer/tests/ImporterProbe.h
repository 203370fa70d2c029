#pragma once
// The importer's run state and inner steps within reach, for the engine's
// own tests that drive one step at a time (a caller has only the public part).

#include "importer/zelImporter.h"

namespace vesk::test {

class ImporterProbe : public TImporter {
public:
    TImpRunState& run() { return m_run; }

    using TImporter::ApplyHelpers;
    using TImporter::ApplyTransformers;
    using TImporter::CheckMatches;
    using TImporter::ColumnNumber;
    using TImporter::CountCSVFields;
    using TImporter::DetectDelimiter;
    using TImporter::GetStringAtPos;
    using TImporter::IsWorkbook;
    using TImporter::JoinQuotedLineBreaks;
    using TImporter::JoinShortLines;
    using TImporter::LastColumn;
    using TImporter::MatchAtPos;
    using TImporter::OpenFile;
    using TImporter::PatternMatches;
    using TImporter::ReadBooleanAt;
    using TImporter::ReadDateAt;
    using TImporter::ReadFieldValue;
    using TImporter::ReadFloatAt;
    using TImporter::ReadIntegerAt;
    using TImporter::RunScript;
    using TImporter::SplitAtFirstDot;
    using TImporter::StreamGetLine;
    using TImporter::TextLine;
    using TImporter::UnquoteValue;
};

} // namespace vesk::test
