/*
 * Chooses how a celestial body looks from its database columns, the planet property lists and a
 * random generator. KChooseAppearance first turns the three compositions into colour pairs, then
 * uses the atmosphere density to take the gaseous or the rocky branch. Columns that give no colour
 * fall back on random picks. Since the generator is shared by all steps, the number and order of
 * draws are part of the result: adding, dropping or moving one changes the later choices for the
 * same seed.
 */
#include "tools/chartpress/BodyAppearance.h"

#include "engine/utils/Map.h"
#include "engine/utils/Random.h"
#include "game/visuals/PlanetProperties.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

namespace
{
struct sGas
{
    const char* m_name;
    float r, g, b;
};

constexpr sGas gases[] = {
    {"Ar", 0.2f, 0.2f, 0.8f},  {"He", 0.4f, 0.5f, 0.34f}, {"Kr", 0.4f, 0.6f, 0.34f},  {"Xe", 0.4f, 0.4f, 0.34f},
    {"H2", 0.6f, 0.6f, 0.8f},  {"O2", 0.3f, 0.2f, 0.6f},  {"O3", 0.3f, 0.4f, 0.6f},   {"N2", 0.6f, 0.3f, 0.15f},
    {"NO", 0.4f, 0.3f, 0.1f},  {"Ne", 0.6f, 0.3f, 0.4f},  {"CO", 0.5f, 0.13f, 0.23f}, {"H2O", 0.2f, 0.1f, 0.4f},
    {"CO2", 0.4f, 0.1f, 0.2f}, {"CH4", 0.1f, 0.4f, 0.4f}, {"H2S", 0.6f, 0.6f, 0.6f},  {"NO2", 0.1f, 0.2f, 0.3f},
    {"N2O", 0.3f, 0.1f, 0.5f}, {"NH3", 0.1f, 0.5f, 0.3f}, {"SO2", 0.4f, 0.13f, 0.3f}, {"SO3", 0.3f, 0.1f, 0.2f},
};

const KcMap<KcString, KcColour>& GasTable()
{
    // Built on the first call and shared afterwards. NthGas picks by iteration order, so a change
    // to how this map is filled can change the randomly chosen colours.
    static const KcMap<KcString, KcColour> table = [] {
        KcMap<KcString, KcColour> map(17);
        for (const sGas& gas : gases) {
            map[KcString(gas.m_name)] = KcColour(gas.r, gas.g, gas.b);
        }
        return map;
    }();
    return table;
}

// The n-th gas in the table's iteration order.
KcColour NthGas(unsigned n)
{
    // Counts n down to the wanted entry; an index past the end falls through to black.
    for (const auto& entry : GasTable()) {
        if (n-- == 0) {
            return entry.m_value;
        }
    }
    return KcColour(0.0f, 0.0f, 0.0f);
}

// Two different indices below n; none when the list is empty.
void TwoIndices(KcRandom& random, unsigned n, int& i, int& j)
{
    i = j = 0;
    if (n == 0) {
        return;
    }
    // The remainder keeps the index in range even if the draw reaches n itself: with n = 20, a
    // draw of 20.0 becomes 0.
    i = int(unsigned(random.Float(0, float(n))) % n);
    j = int(unsigned(random.Float(0, float(n))) % n);
    if (j == i) {
        // On a clash the second index moves on by one and wraps: with n = 20, two draws of 19 give
        // 19 and 0. With n = 1 both stay 0.
        j = int((unsigned(j) + 1) % n);
    }
}

bool NoComposition(const KcString& text)
{
    // The comparison is exact, so the spellings with quotation marks around them are listed
    // separately.
    for (const char* none : {"N/A", "0", "", "\"N/A\"", "\"0\""}) {
        if (std::strcmp(text.CString(), none) == 0) {
            return true;
        }
    }
    return false;
}

// Component by component in hue, saturation and value.
KcColour MixHSV(const KcColour& a, const KcColour& b, float t)
{
    const KcGenericVector<float> p = a.GetHSV();
    const KcGenericVector<float> q = b.GetHSV();
    KcColour mixed(0.0f, 0.0f, 0.0f);
    // Hue is mixed as a plain number, without going the shorter way round the colour circle.
    mixed.SetHSV({(1 - t) * p.x + t * q.x, (1 - t) * p.y + t * q.y, (1 - t) * p.z + t * q.z});
    return mixed;
}

KcColour ListColour(const qcPlanetProperties& planets, int i)
{
    // The cast turns a negative index into a huge one, so a single test covers both ends; an empty
    // list gives black.
    if (unsigned(i) >= planets.Colours().Count()) {
        return KcColour(0.0f, 0.0f, 0.0f);
    }
    const KcColour& c = planets.Colours()[unsigned(i)];
    return KcColour(c.r / 255, c.g / 255, c.b / 255);
}

// Green against brown by their weights; the mix jumps where they are equal.
KcColour Vegetation(float green, float brown)
{
    float t = 0;
    // Weights 0.5 green and 0.25 brown give t = 0.5, and the reverse also gives 0.5. Equal weights
    // give t = 1, full brown, while slightly more brown than green gives t near 0, almost pure
    // green. Two zero weights give green.
    if (green >= brown) {
        t = std::fabs(green) >= 1e-6f ? brown / green : 0;
    } else {
        t = std::fabs(brown) >= 1e-6f ? 1 - green / brown : 1;
    }
    return MixHSV(KcColour::Green(), KcColour(0.14f, 0.26f, 0.0f), t);
}
}  // namespace

void KCompositionColours(const KcString& composition, KcRandom& random, KcColour& primary, KcColour& secondary)
{
    const unsigned gas_count = sizeof(gases) / sizeof(gases[0]);
    int i = 0, j = 0;
    if (NoComposition(composition)) {
        TwoIndices(random, gas_count, i, j);
        primary = NthGas(unsigned(i));
        secondary = NthGas(unsigned(j));
        return;
    }
    // Gases the table lacks have no colour and are left out.
    KcMap<KcString, float> shares(17);
    const std::string text(composition.CString());
    // For "N2 78;O2 21" the entries start at 0 and 6, and the next start, 12, is past the size of
    // 11 and ends the loop. An empty entry ends it too, so whatever follows ";;" is not read.
    for (size_t start = 0; start <= text.size();) {
        size_t end = text.find(';', start);
        if (end == std::string::npos) {
            end = text.size();
        }
        const std::string entry = text.substr(start, end - start);
        if (entry.empty()) {
            break;
        }
        // Zeroed so that both remain valid strings when sscanf finds fewer than two words; the
        // width of 63 leaves room for the terminator.
        char name[64] = {};
        char percent[64] = {};
        std::sscanf(entry.c_str(), "%63s %63s", name, percent);
        if (GasTable().Contains(KcString(name))) {
            // A gas named twice keeps its last share. 78 is stored as 0.78.
            shares[KcString(name)] = KcString(percent).ToFloat() * 0.01f;
        }
        start = end + 1;
    }
    const KcString* dominant = nullptr;
    float largest = 0;
    for (const auto& entry : shares) {
        // The first entry is taken whatever its share, even zero; after that only a strictly
        // larger one wins, so ties go to the earlier in iteration order.
        if (!dominant || entry.m_value > largest) {
            dominant = &entry.m_key;
            largest = entry.m_value;
        }
    }
    if (!dominant) {
        TwoIndices(random, gas_count, i, j);
        primary = NthGas(unsigned(i));
        secondary = NthGas(unsigned(j));
        return;
    }
    // The other gases are averaged without regard to their shares: "N2 78;O2 21;Ar 1" gives N2's
    // colour as primary and (0.25, 0.2, 0.7), midway between O2 and Ar, as secondary.
    primary = GasTable().Lookup(*dominant);
    KcColour sum(0.0f, 0.0f, 0.0f);
    unsigned others = 0;
    for (const auto& entry : shares) {
        if (!(entry.m_key == *dominant)) {
            const KcColour& c = GasTable().Lookup(entry.m_key);
            sum = KcColour(sum.r + c.r, sum.g + c.g, sum.b + c.b);
            ++others;
        }
    }
    if (others == 0) {
        // A lone gas has nothing to average. Two indices are drawn though one is used, which takes
        // as many draws as the fully random cases.
        TwoIndices(random, gas_count, i, j);
        secondary = NthGas(unsigned(i));
        return;
    }
    secondary = KcColour(sum.r / float(others), sum.g / float(others), sum.b / float(others));
}

sBodyAppearance KChooseAppearance(const sAppearanceColumns& columns, const qcPlanetProperties& planets,
                                  KcRandom& random)
{
    sBodyAppearance look;
    // The value is dropped, but the draw moves the generator on; without it, all later choices for
    // a given seed would change.
    random.Float(0.5f, 0.8f);
    KcColour primary[3], secondary[3];
    for (unsigned n = 0; n < 3; ++n) {
        // All three are worked out even where the branch below uses only the first, because a
        // composition without known gases takes draws.
        KCompositionColours(columns.m_compositions[n], random, primary[n], secondary[n]);
    }
    const float a = columns.m_atmosphere_density;
    const bool present = a >= planets.AtmosphereThreshold();
    // A density of 1.5 gives 0.5 and a rocky body; 6 gives 2, which marks the body as gaseous and
    // is then held to 1. Exactly 3 gives 1 and is still rocky.
    look.m_atmosphere = present ? a / 3 : 0;
    if (look.m_atmosphere > 1) {
        look.m_atmosphere = 1;
        TwoIndices(random, planets.NumGas(), look.m_texture1, look.m_texture2);
        look.m_surface_kind = 2;
        look.m_colour1 = primary[0];
        look.m_colour2 = secondary[0];
        // The type is tested first, so other body types take no draw for rings.
        if (columns.m_body_type == 4 && random.Float(0, 1) < planets.RingsProbability()) {
            // Truncated: a draw of 0.6 with a maximum of 4 gives 2 rings, and a low draw can still
            // give none.
            look.m_rings = int(random.Float(0, 1) * float(planets.MaxRings()));
        }
    } else {
        TwoIndices(random, planets.NumRock(), look.m_texture1, look.m_texture2);
        int c1 = 0, c2 = 0;
        // Drawn even when the weights or the second colour column decide the colours, so the draws
        // that follow do not depend on those columns.
        TwoIndices(random, planets.Colours().Count(), c1, c2);
        look.m_surface_kind = 1;
        const float green = float(columns.m_green_weight) / 6;
        const float brown = float(columns.m_brown_weight) / 6;
        look.m_colour1 =
            std::fabs(green) >= 1e-6f || std::fabs(brown) >= 1e-6f ? Vegetation(green, brown) : ListColour(planets, c1);
        look.m_colour2 = std::fabs(columns.m_second_colour) >= 1e-6f ? MixHSV(primary[1], primary[2], 0.5f)
                                                                     : ListColour(planets, c2);
    }
    if (present && planets.NumAtmosphere() > 0) {
        // Without an atmosphere, or without textures for one, the index keeps its default of -1.
        look.m_atmosphere_texture = random.Int(0, int(planets.NumAtmosphere()) - 1);
    }
    look.m_atmosphere_colour = primary[0];
    return look;
}
