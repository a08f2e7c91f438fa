/*
 * Gives the hostile tests message bytes as hexadecimal text and a process's memory use from
 * Linux's /proc.
 */
#include "HostileSessionProcess.h"

#include <fstream>

#include "support/MessageTesting.h"

std::string KHex(const std::string& bytes)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string text;
    // Unsigned, so 0xAF picks digits 10 and 15; a negative char would index outside the table.
    for (unsigned char byte : bytes) {
        text += digits[byte >> 4];
        text += digits[byte & 15];
    }
    return text;
}

std::string KWireBytes(KmBase& message, unsigned char claimed_player)
{
    message.SetSenderPlayer(claimed_player);
    return message_testing::Stored(message);
}

long KResidentKilobytes(pid_t pid)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    long kilobytes = 0;
    // If the process is gone the file does not open, and the loop never runs.
    while (std::getline(status, line))
        if (std::sscanf(line.c_str(), "VmRSS: %ld kB", &kilobytes) == 1)
            return kilobytes;
    return 0;
}
