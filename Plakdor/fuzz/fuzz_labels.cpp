// Fuzzes the template file reader: a refused file leaves the list empty; an accepted one
// never holds more templates than the bytes allow and reads back from what it writes.
#include "LabelTemplate.h"

#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<CLabelTemplate> list;
    if (!DecodeLabelTemplates(data, size, list)) {
        if (!list.empty())
            __builtin_trap();
        return 0;
    }
    if (list.size() * 101 > size)
        __builtin_trap();
    const std::vector<uint8_t> again = EncodeLabelTemplates(list);
    std::vector<CLabelTemplate> back;
    if (!DecodeLabelTemplates(again.data(), again.size(), back) || back.size() != list.size())
        __builtin_trap();
    for (size_t i = 0; i < list.size(); ++i)
        if (back[i].name != list[i].name || std::memcmp(&back[i].calibrationLeft, &list[i].calibrationLeft, 8 * sizeof(double)))
            __builtin_trap();
    for (CLabelTemplate& t : list)
        for (t.StartElements(); !t.AtEnd(); t.NextElement()) {
            int x = 0, y = 0;
            t.ElementPosition(x, y);
        }
    return 0;
}
