// Feeds arbitrary datagrams to the reading of the remote console's replies, and the same bytes as
// a getinfo answer and as an address typed by the user: nothing may crash, and a reply's text is
// always the datagram's tail.
#include <QByteArray>
#include <QString>
#include <cstddef>
#include <cstdint>

#include "server/GetInfo.h"
#include "server/RconAddress.h"
#include "server/RconPacket.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray datagram(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    for (const std::optional<QByteArray>& text :
         {RconPacket::printText(datagram), RconPacket::infoText(datagram)}) {
        if (text && (!datagram.endsWith(*text) || datagram.size() > RconPacket::largestDatagram))
            __builtin_trap();
    }
    const GetInfo info = GetInfo::parse(datagram);
    (void)info.summary();
    (void)RconPacket::refusal(datagram);
    if (const std::optional<RconAddress> address = RconAddress::parse(QString::fromLatin1(datagram))) {
        const std::optional<RconAddress> again = RconAddress::parse(address->text());
        if (!again || again->text() != address->text())
            __builtin_trap();
    }
    return 0;
}
