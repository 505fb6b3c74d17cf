/*
 * Packs the ticked causes into a bit mask, and sends and reads them as one byte each in array
 * order.
 */
#include "protocol/Report.h"

namespace protocol::report {

int Report::Flags() const {
    int flags = 0;
    // Causes 0 and 2 ticked give 1 | 4 = 5.
    for (std::size_t i = 0; i < causes.size(); ++i)
        if (causes[i]) flags |= 1 << i;
    return flags;
}

void Report::Write(FPacket& p) const {
    p.AddByte(category);
    p.AddByte(seat);
    for (bool c : causes) p.AddByte(c ? 1 : 0);
}

Report Report::Read(Reader& r) {
    Report m;
    m.seat = r.Seat("seat");
    for (std::size_t i = 0; i < m.causes.size(); ++i) m.causes[i] = r.Flag(kCauses[i]);
    return m;
}

}  // namespace protocol::report
