#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// The simulated server's own ban list, as OpenMoHAA keeps it: "banaddr <address>[/bits] [reason]"
// adds a ban (a wider one already there refuses it, narrower ones go), "bandel <address>[/bits]"
// deletes every ban within, "listbans" lists them ("Ban #1: 10.1.2.0/24 - Reason: cheating"),
// "flushbans" deletes them all. The list lives in a file of the game folder, as the engine's
// serverbans.dat does, so it outlasts the process; every "flushbans" is also noted in a file of
// its own, so a test can tell it never came.
class SimBans {
public:
    static constexpr const char* listFile = "simserver-bans.txt";
    static constexpr const char* flushFile = "simserver-flushbans.txt";

    SimBans(); // reads the list file

    // Each returns the console text of the command.
    std::string add(const std::string& cidr, const std::string& reason);
    std::string remove(const std::string& cidr);
    std::string list() const;
    std::string flush();

    // The ban that covers a client's address ("192.0.2.7:12203", "[2001:db8::1]:12203"), by its
    // reason; nothing when none does.
    std::optional<std::string> reasonFor(const std::string& clientAddress) const;
    // Whether the last add succeeded, and with the address and bits it took.
    bool lastAddSucceeded() const { return lastAdded; }

private:
    struct Ban {
        bool ipv6 = false;
        std::array<std::uint8_t, 16> bytes{};
        int bits = 32;
        std::string reason;
    };
    static std::optional<Ban> parse(const std::string& cidr);
    static bool covers(const Ban& wide, const Ban& narrow, int bits);
    static std::string text(const Ban& ban);
    void save() const;

    std::vector<Ban> bans;
    bool lastAdded = false;
};
