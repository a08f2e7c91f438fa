// Takes arbitrary bytes as what a server reports to the server browser (the
// texts split at 0 bytes: address, name, map, game type; then the counts)
// and formats its entry's page: whatever a server says, the page's markup is
// the page's own, each reported text showing as text.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/net/ServerBrowser.h"
#include "packages/qmultiplay/BrowserPage.h"

namespace
{
constexpr std::size_t longest_input = 1 << 16;

std::vector<std::string> Fields(const uint8_t* data, size_t size, unsigned count)
{
    std::vector<std::string> fields(count);
    unsigned field = 0;
    for (size_t i = 0; i < size && field < count; ++i) {
        if (data[i] == 0) {
            ++field;
        } else {
            fields[field] += static_cast<char>(data[i]);
        }
    }
    return fields;
}

unsigned Count(const std::string& text)
{
    unsigned value = 0;
    for (unsigned char c : text) {
        value = value * 31 + c;
    }
    return value % 16;
}

long Markup(const KcString& page)
{
    const std::string text = page.CString();
    return std::count(text.begin(), text.end(), '<') + std::count(text.begin(), text.end(), '>');
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > longest_input) {
        return 0;
    }
    const std::vector<std::string> f = Fields(data, size, 6);
    KcServerBrowser browser;
    const unsigned players = Count(f[4]);
    const unsigned max_players = Count(f[5]);
    browser.QueryAddServerEntry(f[0].c_str(), 0, f[1].c_str(), f[2].c_str(), players, max_players, f[3].c_str(), 0);
    // The same entry with texts that hold no markup.
    browser.QueryAddServerEntry("", 0, "", "", players, max_players, "", 0);
    const KcString page = qmultiplay::ServerBrowserPage(browser, 0);
    if (Markup(page) != Markup(qmultiplay::ServerBrowserPage(browser, 1))) {
        std::abort();
    }
    return 0;
}
