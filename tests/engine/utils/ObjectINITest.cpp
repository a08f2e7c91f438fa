/*
 * Checks how a KcObject takes property values and arithmetic modifiers from one section of a
 * KcINIFile. The tests fill an INI file in memory, call ReadProperties, ReadModifiers or
 * RemoveModifiers on a subject, then compare its members with their defaults. INISubject registers
 * those members in a property table, which links the INI keys to the members. It also counts its
 * change notifications, because reading properties must notify once for the whole section while
 * modifiers must not notify at all. INIDerived adds a second "count" to show which of two entries
 * with the same name is reached.
 */
#include "engine/utils/Object.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "engine/resources/INIFile.h"

// Properties of every type that templates set, of the types they do not, a
// read-only one and a static one.
class INISubject : public KcObject
{
    KM_DECLARE_CLASS(INISubject);
    KM_DECLARE_PROPERTIES()

    INISubject()
    {
        // Three starting elements let a shorter INI list show that it overwrites just the front: 4
        // and 5 read over 7, 8, 9 leave 4, 5, 9.
        for (int i : {7, 8, 9})
            m_counts.Add(i);
    }

    // The tests compare this counter to tell one notification per batch from one per property.
    void OnPropertiesChanged() override { ++m_changes; }

    static int m_shared;

    int m_count = 7;
    float m_ratio = 1.5f;
    bool m_enabled = false;
    KcString m_label = "plain";
    KcGenericVector<float> m_position{9.0f, 9.0f, 9.0f};
    KcColour m_tint{0.0f, 0.0f, 0.0f};
    KcArray<int> m_counts;
    KcArray<float> m_ratios;
    KcArray<KcString> m_labels;
    KcArray<KcGenericVector<float>> m_positions;
    KcArray<KcColour> m_tints;
    KcArray<bool> m_flags;
    unsigned m_target = 1;
    KcGenericVector<double> m_origin{1.0, 1.0, 1.0};
    int m_serial = 5;
    int m_changes = 0;
};

int INISubject::m_shared = 2;

KM_DEFINE_CLASS(INISubject, KcObject);
// The INI keys must match the quoted names here, not the member names. Flags of 3 make an entry
// readable and writable, while "serial" is readable only, so neither values nor modifiers may
// change it.
KM_BEGIN_PROPERTIES(INISubject)
KM_PROPERTY(INISubject, m_count, "count", KtInt, 3), KM_PROPERTY(INISubject, m_ratio, "ratio", KtFloat, 3),
    KM_PROPERTY(INISubject, m_enabled, "enabled", KtBool, 3), KM_PROPERTY(INISubject, m_label, "label", KtString, 3),
    KM_PROPERTY(INISubject, m_position, "position", KtVector, 3), KM_PROPERTY(INISubject, m_tint, "tint", KtColour, 3),
    KM_PROPERTY(INISubject, m_counts, "counts", KtIntArray, 3),
    KM_PROPERTY(INISubject, m_ratios, "ratios", KtFloatArray, 3),
    KM_PROPERTY(INISubject, m_labels, "labels", KtStringArray, 3),
    KM_PROPERTY(INISubject, m_positions, "positions", KtVectorArray, 3),
    KM_PROPERTY(INISubject, m_tints, "tints", KtColourArray, 3),
    KM_PROPERTY(INISubject, m_flags, "flags", KtBoolArray, 3), KM_PROPERTY(INISubject, m_target, "target", KtOID, 3),
    KM_PROPERTY(INISubject, m_origin, "origin", KtDoubleVector, 3),
    KM_PROPERTY(INISubject, m_serial, "serial", KtInt, KcClass::property_readable),
    KM_STATIC_PROPERTY(INISubject::m_shared, "shared", KtInt), KM_END_PROPERTIES(INISubject, KcObject);

// Its own "count" hides the subject's.
class INIDerived : public INISubject
{
    KM_DECLARE_CLASS(INIDerived);
    KM_DECLARE_PROPERTIES()

    int m_own_count = 7;
};

KM_DEFINE_CLASS(INIDerived, INISubject);
KM_BEGIN_PROPERTIES(INIDerived)
KM_PROPERTY(INIDerived, m_own_count, "count", KtInt, 3), KM_END_PROPERTIES(INIDerived, INISubject);

namespace
{
const char* const section = "Properties";

// Stores the texts under one key at indices 0, 1, 2 and so on, which is how a key comes to hold
// the several values that an array property reads.
void SetValues(KcINIFile& ini, const char* key, std::initializer_list<const char*> texts)
{
    unsigned index = 0;
    for (const char* text : texts)
        ini.SetValue(section, key, index++, text);
}

TEST(ObjectReadPropertiesTest, SetsWritablePerObjectPropertiesByType)
{
    KcINIFile ini;
    ini.SetValue(section, "count", "12");
    ini.SetValue(section, "ratio", "0.25");
    ini.SetValue(section, "enabled", "1");
    ini.SetValue(section, "label", "two words");
    ini.SetValue(section, "position", "(1,2,3)");
    // Text that cannot be parsed does not leave the old value in place: the tint goes from black
    // to white, the "x" in "ratios" becomes 0 and the "bad" position becomes the zero vector.
    ini.SetValue(section, "tint", "not a colour");
    SetValues(ini, "counts", {"4", "5"});
    SetValues(ini, "ratios", {"0.5", "x"});
    SetValues(ini, "labels", {"a", "b c"});
    SetValues(ini, "positions", {"(1,1,1)", "bad"});
    SetValues(ini, "tints", {"(0,0.5,1)"});
    // Types that templates do not set, a read-only and a static property.
    ini.SetValue(section, "flags", "1");
    ini.SetValue(section, "target", "77");
    ini.SetValue(section, "origin", "(5,5,5)");
    ini.SetValue(section, "serial", "6");
    ini.SetValue(section, "shared", "3");
    INISubject subject;

    subject.ReadProperties(ini, section);

    EXPECT_EQ(subject.m_count, 12);
    EXPECT_EQ(subject.m_ratio, 0.25f);
    EXPECT_TRUE(subject.m_enabled);
    EXPECT_EQ(subject.m_label, "two words");
    EXPECT_EQ(subject.m_position, KcGenericVector<float>(1, 2, 3));
    EXPECT_EQ(subject.m_tint, KcColour::White());
    // The array is not cut down to the two values read, so the third element keeps the 9 from the
    // constructor.
    ASSERT_EQ(subject.m_counts.Count(), 3u);
    EXPECT_EQ(subject.m_counts[0], 4);
    EXPECT_EQ(subject.m_counts[1], 5);
    EXPECT_EQ(subject.m_counts[2], 9);
    ASSERT_EQ(subject.m_ratios.Count(), 2u);
    EXPECT_EQ(subject.m_ratios[0], 0.5f);
    EXPECT_EQ(subject.m_ratios[1], 0.0f);
    ASSERT_EQ(subject.m_labels.Count(), 2u);
    EXPECT_EQ(subject.m_labels[1], "b c");
    ASSERT_EQ(subject.m_positions.Count(), 2u);
    EXPECT_EQ(subject.m_positions[0], KcGenericVector<float>(1, 1, 1));
    EXPECT_EQ(subject.m_positions[1], KcGenericVector<float>(0, 0, 0));
    ASSERT_EQ(subject.m_tints.Count(), 1u);
    EXPECT_EQ(subject.m_tints[0], KcColour(0.0f, 0.5f, 1.0f));

    EXPECT_EQ(subject.m_flags.Count(), 0u);
    EXPECT_EQ(subject.m_target, 1u);
    EXPECT_EQ(subject.m_origin, KcGenericVector<double>(1, 1, 1));
    EXPECT_EQ(subject.m_serial, 5);
    EXPECT_EQ(INISubject::m_shared, 2);
    // One notification covers the whole section, however many properties were set.
    EXPECT_EQ(subject.m_changes, 1);
}

TEST(ObjectReadPropertiesTest, KeysWithoutValuesGiveVectorsAndColoursTheirDefaults)
{
    KcINIFile ini;
    // An empty array makes the key exist without any value, which is a different case from a
    // missing key.
    for (const char* key : {"count", "label", "position", "tint", "counts"})
        ini.SetValue(section, key, KcArray<KcString>());
    INISubject subject;

    subject.ReadProperties(ini, section);

    EXPECT_EQ(subject.m_count, 7);
    EXPECT_EQ(subject.m_label, "plain");
    // The position started at (9,9,9), so zero proves that it was overwritten, whereas the number,
    // the label and the array above and below keep what they had.
    EXPECT_EQ(subject.m_position, KcGenericVector<float>(0, 0, 0));
    EXPECT_EQ(subject.m_tint, KcColour::White());
    EXPECT_EQ(subject.m_counts.Count(), 3u);
    EXPECT_EQ(subject.m_changes, 1);
}

// Without the section there is no notification either, in contrast to a section whose keys are
// empty, which still notifies once.
TEST(ObjectReadPropertiesTest, MissingSectionChangesNothing)
{
    KcINIFile ini;
    ini.SetValue("Other", "count", "12");
    INISubject subject;

    subject.ReadProperties(ini, section);
    subject.ReadModifiers(ini, section);

    EXPECT_EQ(subject.m_count, 7);
    EXPECT_EQ(subject.m_changes, 0);
}

// One modifier and the values expected after it is applied to the initial value and after it is
// removed again. The removed value can differ from the initial one, since the inverse operation
// cannot restore what was lost.
struct sModifierCase
{
    const char* property;
    KcValue initial;
    const char* modifier;
    KcValue applied;
    KcValue removed;
};

TEST(ObjectModifiersTest, ReadAppliesAndRemoveUndoes)
{
    // Removal applies the inverse operation to the current value; no original is stored. So 7 "/2"
    // gives 3, and undoing it gives 3 * 2 = 6. Division by zero is skipped in both directions:
    // "*0" gives 0 and stays 0 on removal, while "/0" leaves 7 but its removal multiplies by 0. An
    // unknown operator such as "%2", or a text other than 0 or 1 for a bool, changes nothing.
    const sModifierCase cases[] = {
        {"count", KcValue(7), "*3", KcValue(21), KcValue(7)},
        {"count", KcValue(7), "/2", KcValue(3), KcValue(6)},
        {"count", KcValue(-7), "/2", KcValue(-3), KcValue(-6)},
        {"count", KcValue(7), "+5", KcValue(12), KcValue(7)},
        {"count", KcValue(7), "-5", KcValue(2), KcValue(7)},
        {"count", KcValue(7), "*0", KcValue(0), KcValue(0)},
        {"count", KcValue(7), "/0", KcValue(7), KcValue(0)},
        {"count", KcValue(7), "%2", KcValue(7), KcValue(7)},
        // Wraps instead of trapping.
        {"count", KcValue(INT_MIN), "/-1", KcValue(INT_MIN), KcValue(INT_MIN)},
        {"count", KcValue(INT_MAX), "+1", KcValue(INT_MIN), KcValue(INT_MAX)},
        {"ratio", KcValue(1.5f), "*2", KcValue(3.0f), KcValue(1.5f)},
        {"ratio", KcValue(1.5f), "-0.5", KcValue(1.0f), KcValue(1.5f)},
        {"ratio", KcValue(1.5f), "/0", KcValue(1.5f), KcValue(0.0f)},
        {"enabled", KcValue(false), "1", KcValue(true), KcValue(false)},
        {"enabled", KcValue(true), "0", KcValue(false), KcValue(true)},
        {"enabled", KcValue(true), "yes", KcValue(true), KcValue(true)},
        {"serial", KcValue(5), "*3", KcValue(5), KcValue(5)},
    };
    for (const sModifierCase& c : cases) {
        const std::string label = std::string(c.property) + " " + c.modifier;
        INISubject subject;
        // The read-only "serial" keeps its default, which is the initial value.
        subject.SetProperty(c.property, c.initial);
        KcINIFile ini;
        ini.SetValue(section, c.property, c.modifier);
        // Taken after SetProperty, which notifies by itself, so that the comparison below covers
        // the modifiers alone.
        const int changes = subject.m_changes;

        subject.ReadModifiers(ini, section);
        const KcValue applied = subject.Property(c.property);
        subject.RemoveModifiers(ini, section);
        const KcValue removed = subject.Property(c.property);

        // Payload words compare exactly, whatever the type.
        ASSERT_EQ(applied.Type(), c.initial.Type()) << label;
        EXPECT_EQ(applied.Int(), c.applied.Int()) << label;
        EXPECT_EQ(removed.Int(), c.removed.Int()) << label;
        EXPECT_EQ(subject.m_changes, changes) << label;
    }
}

// The name is resolved to the most derived entry and applied once. Applying it for both "count"
// entries would give 7 * 3 * 3 = 63, or change the base member as well.
TEST(ObjectModifiersTest, HiddenAndUserPropertiesAreChangedOnceByName)
{
    INIDerived derived;
    derived.AddUserProperty("bonus", KcValue(4));
    KcINIFile ini;
    ini.SetValue(section, "count", "*3");
    ini.SetValue(section, "bonus", "+1");

    derived.ReadModifiers(ini, section);

    EXPECT_EQ(derived.m_own_count, 21);
    EXPECT_EQ(derived.m_count, 7);
    EXPECT_EQ(derived.Property("bonus").Int(), 5);
}
}  // namespace
