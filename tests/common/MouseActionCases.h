#pragma once
// The mouse list's items and what each sets, for the engine's tests (the
// detector alone) and the form's (the list's handler).
#include <cstdint>
#include <vector>

namespace drovaly::mousecases {

struct MouseActionRow {
    int index;
    std::uint32_t mask;
    std::uint8_t doubleOrDown;
    bool focusMoved;  // the form moves the focus to the capture button
};
inline std::vector<MouseActionRow> MouseActionRows() {
    return {
        {0, 0, 0, false},  {1, 1, 0, false},   {2, 1, 1, false},
        {3, 4, 0, false},  {4, 4, 1, false},   {5, 16, 0, false},
        {6, 16, 1, false}, {7, 1024, 0, true}, {8, 1024, 1, true},
    };
}

}  // namespace drovaly::mousecases
