#pragma once
// The process's own arguments, as main() received them. The system shows
// them to every local user (ps, /proc/PID/cmdline) for the whole run: a
// secret given there is wiped from them once the program has read it.

#include <cstring>
#include <string_view>

namespace vesk {

// Overwrites, in the argument memory itself, the value of every argument
// that begins with `prefix` (in any letter case): what follows the prefix
// becomes NUL characters. The prefix itself stays. argv[0] is left alone.
inline void eraseArgumentValues(int argc, char** argv, std::string_view prefix)
{
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
    for (int i = 1; i < argc && argv[i]; ++i) {
        char* arg = argv[i];
        const std::size_t length = std::strlen(arg);
        if (length < prefix.size())
            continue;
        bool match = true;
        for (std::size_t k = 0; k < prefix.size() && match; ++k)
            match = lower(arg[k]) == lower(prefix[k]);
        if (match)
            std::memset(arg + prefix.size(), 0, length - prefix.size());
    }
}

} // namespace vesk
