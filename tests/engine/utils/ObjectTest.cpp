/*
 * Tests the property, identity and class services that KcObject gives its subclasses. TestWidget
 * registers a member of each kind in a table, TestGadget hides one entry with its own, and
 * TestGizmo has no table, so together they exercise lookup along the class chain. Values travel as
 * KcValue through SetProperty and Property, and the widget counts the notifications that follow
 * successful writes. Later tests cover copying, kind checks, checked casts and the point at which
 * a class learns of its instances. The last error and the static member are shared between tests,
 * so the fixture clears the one and the test that writes the other restores it.
 */
#include "engine/utils/Object.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/utils/Debug.h"

// A class with a property of every type, a read-only one and a static one.
class TestWidget : public KcObject
{
    KM_DECLARE_CLASS(TestWidget);
    KM_DECLARE_PROPERTIES()

    void OnPropertiesChanged() override { ++m_changes; }

    // Shared by all widgets and by all tests in the process. The dump test expects the starting
    // value 3, so a test that writes it has to put it back.
    static int m_instances_made;

    int m_count = 7;
    float m_ratio = 0.5f;
    bool m_enabled = true;
    unsigned m_target = 42;
    KcString m_label = "hello";
    KcGenericVector<float> m_position{1.0f, 2.0f, 3.0f};
    KcColour m_tint{0.25f, 0.5f, 0.75f};
    KcGenericVector<double> m_origin{-1.5, 0.0, 2.25};
    KcArray<int> m_counts;
    KcArray<float> m_ratios;
    KcArray<bool> m_flags;
    KcArray<unsigned> m_targets;
    KcArray<KcString> m_labels;
    KcArray<KcGenericVector<float>> m_positions;
    KcArray<KcColour> m_tints;
    KcArray<KcGenericVector<double>> m_origins;
    int m_serial = 99;
    // Counts calls of OnPropertiesChanged; a refused write must leave it as it was.
    int m_changes = 0;
};

int TestWidget::m_instances_made = 3;

KM_DEFINE_CLASS(TestWidget, KcObject);
// The order of entries matters: descriptions and the dump follow it, and the indexing test expects
// "count" at 0 and "instances_made" at 17. Adding or moving an entry means updating those
// expectations, along with the counts of 18 and 21.
KM_BEGIN_PROPERTIES(TestWidget)
KM_PROPERTY(TestWidget, m_count, "count", KtInt, 3), KM_PROPERTY(TestWidget, m_ratio, "ratio", KtFloat, 3),
    KM_PROPERTY(TestWidget, m_enabled, "enabled", KtBool, 3), KM_PROPERTY(TestWidget, m_target, "target", KtOID, 3),
    KM_PROPERTY(TestWidget, m_label, "label", KtString, 3),
    KM_PROPERTY(TestWidget, m_position, "position", KtVector, 3), KM_PROPERTY(TestWidget, m_tint, "tint", KtColour, 3),
    KM_PROPERTY(TestWidget, m_origin, "origin", KtDoubleVector, 3),
    KM_PROPERTY(TestWidget, m_counts, "counts", KtIntArray, 3),
    KM_PROPERTY(TestWidget, m_ratios, "ratios", KtFloatArray, 3),
    KM_PROPERTY(TestWidget, m_flags, "flags", KtBoolArray, 3),
    KM_PROPERTY(TestWidget, m_targets, "targets", KtOIDArray, 3),
    KM_PROPERTY(TestWidget, m_labels, "labels", KtStringArray, 3),
    KM_PROPERTY(TestWidget, m_positions, "positions", KtVectorArray, 3),
    KM_PROPERTY(TestWidget, m_tints, "tints", KtColourArray, 3),
    KM_PROPERTY(TestWidget, m_origins, "origins", KtDoubleVectorArray, 3),
    KM_PROPERTY(TestWidget, m_serial, "serial", KtInt, KcClass::property_readable),
    KM_STATIC_PROPERTY(TestWidget::m_instances_made, "instances_made", KtInt), KM_END_PROPERTIES(TestWidget, KcObject);

// Declares its own "count", which hides the widget's.
class TestGadget : public TestWidget
{
    KM_DECLARE_CLASS(TestGadget);
    KM_DECLARE_PROPERTIES()

    int m_own_count = 0;
};

KM_DEFINE_CLASS(TestGadget, TestWidget);
// The one entry maps "count" to the gadget's own member. Naming TestWidget as the base in the
// closing macro links the lookup to the widget's table, where the remaining names are found.
KM_BEGIN_PROPERTIES(TestGadget)
KM_PROPERTY(TestGadget, m_own_count, "count", KtInt, 3), KM_END_PROPERTIES(TestGadget, TestWidget);

// No table of its own: it uses the gadget's.
class TestGizmo : public TestGadget
{
    KM_DECLARE_CLASS(TestGizmo);
};

KM_DEFINE_CLASS(TestGizmo, TestGadget);

namespace
{
class ObjectTest : public ::testing::Test
{
protected:
    // Reading the last error also resets it, so an error recorded by an earlier test cannot show
    // up in this one.
    void SetUp() override { KDebugLastError(); }
};

TEST_F(ObjectTest, ScalarPropertiesReadAndWriteThroughTheTable)
{
    TestWidget w;
    w.SetProperty("count", KcValue(12));
    w.SetProperty("ratio", KcValue(0.25f));
    w.SetProperty("enabled", KcValue(false));
    w.SetProperty("target", KcValue(77u));
    w.SetProperty("label", KcValue(KcString("text")));
    w.SetProperty("position", KcValue(KcGenericVector<float>(4, 5, 6)));
    w.SetProperty("tint", KcValue(KcColour(0.1f, 0.2f, 0.3f)));
    w.SetProperty("origin", KcValue(KcGenericVector<double>(7, 8, 9)));

    EXPECT_EQ(w.m_count, 12);
    EXPECT_EQ(w.m_ratio, 0.25f);
    EXPECT_FALSE(w.m_enabled);
    EXPECT_EQ(w.m_target, 77u);
    EXPECT_EQ(w.m_label, "text");
    EXPECT_EQ(w.m_position, KcGenericVector<float>(4, 5, 6));
    EXPECT_EQ(w.m_tint, KcColour(0.1f, 0.2f, 0.3f));
    EXPECT_EQ(w.m_origin, KcGenericVector<double>(7, 8, 9));
    // Eight single writes, eight notifications: outside a batch, every successful SetProperty
    // notifies.
    EXPECT_EQ(w.m_changes, 8);

    EXPECT_EQ(w.Property("count").Type(), KtInt);
    EXPECT_EQ(w.Property("count").Int(), 12);
    EXPECT_EQ(w.Property("ratio").Float(), 0.25f);
    EXPECT_EQ(w.Property("enabled").Type(), KtBool);
    EXPECT_EQ(w.Property("target").Type(), KtOID);
    EXPECT_EQ(w.Property("target").OID(), 77u);
    EXPECT_EQ(w.Property("label").String(), "text");
    EXPECT_EQ(w.Property("position").Vector(), KcGenericVector<float>(4, 5, 6));
    EXPECT_EQ(w.Property("tint").Colour(), KcColour(0.1f, 0.2f, 0.3f));
    EXPECT_EQ(w.Property("origin").DoubleVector(), KcGenericVector<double>(7, 8, 9));
    // Reading an array property without an index gives an empty value, the same answer as for an
    // unknown name.
    EXPECT_EQ(w.Property("counts").Type(), KtEmpty);
    EXPECT_EQ(w.Property("no_such").Type(), KtEmpty);
}

TEST_F(ObjectTest, ValuesAreConvertedToThePropertyType)
{
    TestWidget w;
    // The conversion truncates toward zero, giving -2 where rounding down would give -3.
    w.SetProperty("count", KcValue(-2.9f));
    w.SetProperty("ratio", KcValue(3));
    w.SetProperty("enabled", KcValue(0));
    w.SetProperty("tint", KcValue(KcGenericVector<float>(0.5f, 0.25f, 1.0f)));
    w.SetProperty("position", KcValue(KcString("1 2 3")));

    EXPECT_EQ(w.m_count, -2);
    EXPECT_EQ(w.m_ratio, 3.0f);
    EXPECT_FALSE(w.m_enabled);
    EXPECT_EQ(w.m_tint, KcColour(0.5f, 0.25f, 1.0f));
    // A string has no conversion to a vector: the vector becomes zero.
    EXPECT_EQ(w.m_position, KcGenericVector<float>(0, 0, 0));
}

// A refused write has no side effect: no member changes, no array grows, nobody is notified and no
// error is recorded. The last point separates these cases from writes to read-only properties.
TEST_F(ObjectTest, PayloadsThatCannotTakeThePropertyTypeAreRefused)
{
    struct sCase
    {
        const char* name;
        KcValue value;
    };
    // Strings and double vectors accept no other type here, not even a float vector for a double
    // one. An array needs an index, and 65536 is one past the greatest index accepted. The very
    // long index does not fit in 32 bits, so it must not wrap round to a small valid one.
    const sCase cases[] = {
        {"label", KcValue(5)},
        {"origin", KcValue(KcGenericVector<float>(1, 2, 3))},
        {"labels[0]", KcValue(1.0f)},
        {"origins[1]", KcValue(KcString("1 2 3"))},
        {"counts", KcValue(4)},
        {"counts[65536]", KcValue(4)},
        {"counts[99999999999999]", KcValue(4)},
        {"counts[-1]", KcValue(4)},
    };
    for (const sCase& c : cases) {
        TestWidget w;
        w.SetProperty(c.name, c.value);
        EXPECT_EQ(w.m_label, "hello") << c.name;
        EXPECT_EQ(w.m_origin, KcGenericVector<double>(-1.5, 0.0, 2.25)) << c.name;
        // The arrays must still be empty: the type has to be checked before the array grows for
        // the index, or "labels[0]" would leave a blank element behind.
        EXPECT_EQ(w.m_labels.Count(), 0u) << c.name;
        EXPECT_EQ(w.m_origins.Count(), 0u) << c.name;
        EXPECT_EQ(w.m_counts.Count(), 0u) << c.name;
        EXPECT_EQ(w.m_changes, 0) << c.name;
        EXPECT_EQ(KDebugLastError(), 0u) << c.name;
    }
}

TEST_F(ObjectTest, ArrayPropertiesGrowToHoldTheIndex)
{
    TestWidget w;
    // Writing index 3 of an empty array makes it four elements long, the last of them holding the
    // value.
    w.SetProperty("counts[3]", KcValue(11));
    ASSERT_EQ(w.m_counts.Count(), 4u);
    EXPECT_EQ(w.m_counts[3], 11);

    // Elements are converted like scalars: the int 2 is stored as 2.0f, and further down a float
    // vector is stored as a colour.
    w.SetProperty("ratios[0]", KcValue(2));
    // 65535 is the greatest index accepted, and it yields 65536 elements.
    w.SetProperty("flags[65535]", KcValue(true));
    w.SetProperty("targets[1]", KcValue(9u));
    w.SetProperty("labels[2]", KcValue(KcString("two")));
    w.SetProperty("positions[0]", KcValue(KcGenericVector<float>(1, 1, 1)));
    w.SetProperty("tints[0]", KcValue(KcGenericVector<float>(0.5f, 0.5f, 0.5f)));
    w.SetProperty("origins[0]", KcValue(KcGenericVector<double>(3, 2, 1)));

    EXPECT_EQ(w.m_ratios[0], 2.0f);
    ASSERT_EQ(w.m_flags.Count(), 65536u);
    EXPECT_TRUE(w.m_flags[65535]);
    EXPECT_EQ(w.m_targets[1], 9u);
    ASSERT_EQ(w.m_labels.Count(), 3u);
    EXPECT_EQ(w.m_labels[2], "two");
    EXPECT_EQ(w.m_positions[0], KcGenericVector<float>(1, 1, 1));
    EXPECT_EQ(w.m_tints[0], KcColour(0.5f, 0.5f, 0.5f));
    EXPECT_EQ(w.m_origins[0], KcGenericVector<double>(3, 2, 1));
    EXPECT_EQ(w.m_changes, 8);
}

TEST_F(ObjectTest, ReadOnlyPropertiesRecordAnErrorAndKeepTheirValue)
{
    TestWidget w;
    // The id is assigned at construction, so it is kept here to show that the refused write did
    // not replace it.
    const unsigned id = w.ID();
    w.SetProperty("id", KcValue(5u));
    EXPECT_EQ(KDebugLastError(), 0x1025Cu);
    w.SetProperty("serial", KcValue(5));
    EXPECT_EQ(KDebugLastError(), 0x1025Cu);
    EXPECT_EQ(w.ID(), id);
    EXPECT_EQ(w.m_serial, 99);
    EXPECT_EQ(w.m_changes, 0);

    w.SetProperty("no_such_property", KcValue(1));
    // An unknown name is ignored without an error. Zero is seen here because the previous read
    // already reset the code left by "serial".
    EXPECT_EQ(KDebugLastError(), 0u);
    EXPECT_EQ(w.m_changes, 0);
}

// The widget's table has neither name; both entries come from KcObject's table at the end of the
// chain.
TEST_F(ObjectTest, NameAndIdArePropertiesOfEveryObject)
{
    TestWidget w;
    w.SetProperty("name", KcValue(KcString("widget")));
    EXPECT_EQ(w.Name(), "widget");
    EXPECT_EQ(w.Property("id").OID(), w.ID());
    EXPECT_TRUE(w.IsProperty("name"));
    EXPECT_TRUE(w.IsProperty("id"));
    EXPECT_FALSE(w.IsProperty("nothing"));
}

TEST_F(ObjectTest, UserPropertiesAreKeptUnconverted)
{
    TestWidget w;
    EXPECT_EQ(w.UserProperties(), nullptr);
    // A name that a table already holds is refused as a user property, whether it comes from
    // KcObject or from the widget. Nothing is stored, so the container is not even created and the
    // object's real name stays empty.
    w.AddUserProperty("name", KcValue(KcString("ignored")));
    w.AddUserProperty("count", KcValue(1));
    EXPECT_EQ(w.UserProperties(), nullptr);
    EXPECT_EQ(w.Name(), "");

    w.AddUserProperty("speed", KcValue(1.5f));
    // Adding an existing name again does not overwrite it: the first value, 1.5, stays. Changing
    // it takes SetProperty.
    w.AddUserProperty("speed", KcValue(9.0f));
    ASSERT_NE(w.UserProperties(), nullptr);
    EXPECT_EQ(w.Property("speed").Float(), 1.5f);

    // A user property has no fixed type, so the int replaces the float without conversion. The
    // index is ignored, and the whole property is set.
    w.SetProperty("speed[4]", KcValue(3));
    EXPECT_EQ(w.Property("speed").Type(), KtInt);
    EXPECT_EQ(w.Property("speed").Int(), 3);
    // Just the SetProperty call notified; adding user properties does not.
    EXPECT_EQ(w.m_changes, 1);
    EXPECT_TRUE(w.IsProperty("speed"));

    w.RemoveUserProperty("speed");
    EXPECT_FALSE(w.IsProperty("speed"));
    // The container outlives its last entry, so a non-null pointer does not mean that there are
    // user properties.
    EXPECT_NE(w.UserProperties(), nullptr);
    // SetProperty does not create user properties. After removal the name is unknown again and the
    // write is dropped.
    w.SetProperty("speed", KcValue(1));
    EXPECT_FALSE(w.IsProperty("speed"));
}

TEST_F(ObjectTest, ABatchNotifiesOnceAtItsEnd)
{
    TestWidget w;
    KcObject::PropertyValues values;
    values[KcString("count")] = KcValue(1);
    values[KcString("ratio")] = KcValue(2.0f);
    values[KcString("label")] = KcValue(KcString("batch"));
    // Notification is held back until all three values are written, so a handler that reads
    // several members sees them in their final state.
    w.SetProperties(values);
    EXPECT_EQ(w.m_changes, 1);
    EXPECT_EQ(w.m_count, 1);
    EXPECT_EQ(w.m_ratio, 2.0f);
    EXPECT_EQ(w.m_label, "batch");

    // A single write after the batch notifies at once again, which shows that the holding back
    // ended with the batch.
    w.SetProperty("count", KcValue(2));
    EXPECT_EQ(w.m_changes, 2);
}

TEST_F(ObjectTest, ADerivedEntryHidesTheBaseEntry)
{
    // The gizmo has no table, so this lookup starts in the gadget's table and stops at its "count"
    // before reaching the widget's.
    TestGizmo g;
    g.SetProperty("count", KcValue(5));
    EXPECT_EQ(g.m_own_count, 5);
    EXPECT_EQ(g.m_count, 7);
    EXPECT_EQ(g.Property("count").Int(), 5);

    const KcList<KcObject::sPropertyInfo> descriptions = g.PropertyDescriptions();
    std::string names;
    for (auto* node = descriptions.Head(); node; node = node->m_p_next) {
        names += std::string(node->m_value.m_name) + ",";
    }
    // Descriptions run from the most derived table to KcObject's and include hidden entries, hence
    // "count" twice. The gizmo contributes no names, and the gadget's table is not listed a second
    // time on its behalf.
    EXPECT_EQ(names, "count,count,ratio,enabled,target,label,position,tint,origin,counts,ratios,flags,targets,"
                     "labels,positions,tints,origins,serial,instances_made,name,id,");
}

TEST_F(ObjectTest, DescriptionsEndWithTheUserProperties)
{
    TestWidget w;
    w.AddUserProperty("note", KcValue(KcString("hi")));
    const KcList<KcObject::sPropertyInfo> descriptions = w.PropertyDescriptions();
    // 18 entries of the widget's table, then "name" and "id" from KcObject, then the one user
    // property.
    ASSERT_EQ(descriptions.Count(), 21u);
    const KcObject::sPropertyInfo& last = descriptions.Tail()->m_value;
    EXPECT_EQ(last.m_name, "note");
    EXPECT_EQ(last.m_type, KtString);
    // The 3 for readable and writable plus 4, the bit that marks a user property and appears as
    // the U of "RWU" in the dump.
    EXPECT_EQ(last.m_flags, 7u);
    const KcObject::sPropertyInfo& first = descriptions.Head()->m_value;
    EXPECT_EQ(first.m_name, "count");
    EXPECT_EQ(first.m_flags, 3u);
}

TEST_F(ObjectTest, DumpPropertiesListsEveryPropertyWithItsValue)
{
    TestWidget w;
    w.SetName("widget");
    w.AddUserProperty("note", KcValue(KcString("hi")));
    KcString text;
    w.DumpProperties(text);

    // The ids are only known at run time, so they are spliced into the text. Colours and arrays
    // have no text form in the dump and appear as "unknown" with "?", while floats and vector
    // components get six decimals. The flags are printed as R for readable, W for writable and U
    // for user properties.
    const std::string expected = "Instance with ID " + std::to_string(w.ID()) + " of class \"TestWidget\" (Class ID " +
                                 std::to_string(w.ClassID()) + ")\n" +
                                 "\nRegistered properties:\n\n"
                                 "count (KtInt, RW) = 7\n"
                                 "ratio (KtFloat, RW) = 0.500000\n"
                                 "enabled (KtBool, RW) = 1\n"
                                 "target (KcOID, RW) = 42\n"
                                 "label (KcString, RW) = hello\n"
                                 "position (KcVector, RW) = 1.000000 2.000000 3.000000\n"
                                 "tint (unknown, RW) = ?\n"
                                 "origin (KcDoubleVector, RW) = -1.500000 0.000000 2.250000\n"
                                 "counts (unknown, RW) = ?\n"
                                 "ratios (unknown, RW) = ?\n"
                                 "flags (unknown, RW) = ?\n"
                                 "targets (unknown, RW) = ?\n"
                                 "labels (unknown, RW) = ?\n"
                                 "positions (unknown, RW) = ?\n"
                                 "tints (unknown, RW) = ?\n"
                                 "origins (unknown, RW) = ?\n"
                                 "serial (KtInt, R) = 99\n"
                                 "instances_made (KtInt, RW) = 3\n"
                                 "name (KcString, RW) = widget\n"
                                 "id (KcOID, R) = " +
                                 std::to_string(w.ID()) +
                                 "\n"
                                 "note (KcString, RWU) = hi\n";
    EXPECT_EQ(std::string(text.CString()), expected);
}

TEST_F(ObjectTest, StaticPropertiesAreSharedByTheClass)
{
    TestWidget a;
    TestWidget b;
    // Through an object the value is converted to the property's type, so 10.7 becomes 10, and the
    // other widget sees the same storage.
    a.SetProperty("instances_made", KcValue(10.7f));
    EXPECT_EQ(TestWidget::m_instances_made, 10);
    EXPECT_EQ(b.Property("instances_made").Int(), 10);

    KcClass* c = TestWidget::StaticClass();
    ASSERT_NE(c, nullptr);
    c->SetProperty("instances_made", KcValue(20));
    EXPECT_EQ(TestWidget::m_instances_made, 20);
    // The class converts nothing: a value of another type is refused.
    c->SetProperty("instances_made", KcValue(30.0f));
    EXPECT_EQ(TestWidget::m_instances_made, 20);
    // Per-object properties are no class properties.
    c->SetProperty("count", KcValue(1));
    EXPECT_EQ(a.m_count, 7);
    EXPECT_EQ(c->Property("instances_made").Int(), 20);
    EXPECT_EQ(c->Property("count").Type(), KtEmpty);
    EXPECT_TRUE(c->IsProperty("instances_made"));
    EXPECT_FALSE(c->IsProperty("count"));
    // Puts back the shared starting value, which the dump test relies on whichever order the tests
    // run in.
    TestWidget::m_instances_made = 3;
}

TEST_F(ObjectTest, ClassPropertyIndexingCoversTheOwnTableOnly)
{
    const KcClass* widget = TestWidget::StaticClass();
    // "name" and "id" are not counted, since they belong to KcObject's table. That is why the
    // descriptions of a widget have more entries than this.
    ASSERT_EQ(widget->PropertyCount(), 18u);
    EXPECT_EQ(widget->PropertyName(0), "count");
    EXPECT_EQ(widget->PropertyName(17), "instances_made");
    EXPECT_TRUE(widget->IsPropertyStatic(17));
    EXPECT_FALSE(widget->IsPropertyStatic(0));
    EXPECT_EQ(TestGadget::StaticClass()->PropertyCount(), 1u);
    // A class without a table of its own has its base's.
    EXPECT_EQ(TestGizmo::StaticClass()->PropertyCount(), 1u);
}

TEST_F(ObjectTest, CopiesGetTheirOwnIdAndDeepUserProperties)
{
    TestWidget original;
    original.SetName("first");
    original.AddUserProperty("note", KcValue(KcString("a")));
    // The copy registers itself under a fresh id. Taking over the original's id would leave two
    // live objects with one registry key, and the lookup by id below could not tell them apart.
    TestWidget copy(original);
    EXPECT_NE(copy.ID(), original.ID());
    EXPECT_NE(copy.ID(), 0u);
    EXPECT_EQ(copy.Name(), "first");
    // Writing the copy's note must not reach the original, so the user properties are duplicated,
    // not shared.
    copy.SetProperty("note", KcValue(KcString("b")));
    EXPECT_EQ(original.Property("note").String(), "a");
    EXPECT_EQ(KcRegistry::Instance().FindInstance(copy.ID()), &copy);

    TestWidget other;
    const unsigned other_id = other.ID();
    // Assignment takes over the name and the user properties but keeps the target's id, under
    // which it is already registered.
    other = original;
    EXPECT_EQ(other.ID(), other_id);
    EXPECT_EQ(other.Name(), "first");
    EXPECT_EQ(other.Property("note").String(), "a");
    // Clone gives nullptr for a widget, so copies are made with the copy constructor.
    EXPECT_EQ(original.Clone(), nullptr);
}

TEST_F(ObjectTest, KindsFollowTheClassChain)
{
    TestGizmo g;
    EXPECT_TRUE(g.IsKindOf(g.ClassID()));
    EXPECT_TRUE(g.IsKindOf(TestWidget::StaticClassID()));
    EXPECT_TRUE(g.IsKindOf(KcObject::StaticClassID()));
    EXPECT_TRUE(g.IsKindOf(TestWidget::StaticClass()));
    // IsDerivedFrom is strict and excludes the class itself, whereas IsKindOf above accepts the
    // object's own class.
    EXPECT_FALSE(g.DynamicClass()->IsDerivedFrom(g.DynamicClass()));
    TestWidget w;
    EXPECT_FALSE(w.IsKindOf(TestGadget::StaticClassID()));
    EXPECT_FALSE(w.IsKindOf(TestGadget::StaticClass()));
    EXPECT_EQ(KDebugLastError(), 0u);
    // Asking by an id that names no class gives false and records an error. The two plain negative
    // answers above give false without one, so the error code tells the cases apart.
    EXPECT_FALSE(w.IsKindOf(1023u));
    EXPECT_EQ(KDebugLastError(), 0x1012Eu);
    EXPECT_STREQ(g.ClassName(), "TestGizmo");
}

TEST_F(ObjectTest, CheckedCastsGiveTheDerivedObjectOnlyForItsKind)
{
    TestWidget widget;
    TestGadget gadget;
    TestGizmo gizmo;
    // Each row holds an object and the classes it may be cast to. A cast has to succeed for the
    // object's own class and its bases, and give nullptr for classes further down and for a null
    // pointer.
    struct sCase
    {
        KcObject* object;
        bool is_widget, is_gadget, is_gizmo;
    } cases[] = {
        {nullptr, false, false, false},
        {&widget, true, false, false},
        {&gadget, true, true, false},
        // Two steps below the class asked for.
        {&gizmo, true, true, true},
    };
    for (const sCase& c : cases) {
        // An untyped pointer lets one expected address be compared with the results of all three
        // casts.
        const void* expected = c.object;
        EXPECT_EQ(KObjectCast<TestWidget>(c.object), c.is_widget ? expected : nullptr);
        EXPECT_EQ(KObjectCast<TestGadget>(c.object), c.is_gadget ? expected : nullptr);
        EXPECT_EQ(KObjectCast<TestGizmo>(c.object), c.is_gizmo ? expected : nullptr);
        const KcObject* constant = c.object;
        const TestGadget* constant_gadget = KObjectCast<TestGadget>(constant);
        EXPECT_EQ(constant_gadget, c.is_gadget ? expected : nullptr);
        // By id: the same answers from the registry's live objects.
        if (c.object) {
            // The null row is left out because there is no object to ask for an id.
            EXPECT_EQ(KObjectCast<TestGadget>(c.object->ID()), c.is_gadget ? expected : nullptr);
        }
    }
    // From a base other than the root, and ids of no live object.
    TestWidget* as_widget = &gizmo;
    EXPECT_EQ(KObjectCast<TestGizmo>(as_widget), &gizmo);
    EXPECT_EQ(KObjectCast<TestWidget>(0u), nullptr);
    unsigned gone = 0;
    {
        // The inner scope destroys the gadget, so its id was valid once but belongs to no live
        // object when it is looked up.
        TestGadget passing;
        gone = passing.ID();
    }
    EXPECT_EQ(KObjectCast<TestGadget>(gone), nullptr);
    // Failed casts are ordinary answers and record no error, whether they went by pointer or by
    // id.
    EXPECT_EQ(KDebugLastError(), 0u);
}

TEST_F(ObjectTest, ObjectsAreFiledUnderTheirClassAtTheFirstClassQuery)
{
    KcClass* c = TestGadget::StaticClass();
    // The count is compared relative to this value, so gadgets filed earlier do not disturb the
    // test.
    const unsigned before = c->InstanceCount();
    {
        // Created and destroyed before any query: never filed.
        TestGadget passing;
    }
    auto* gadget = new TestGadget;
    gadget->SetName("findme");
    // Counting and looking up by id do not file waiting objects, so the new gadget is still
    // invisible here. These checks must stay ahead of the lookup by name.
    EXPECT_EQ(c->InstanceCount(), before);
    EXPECT_EQ(c->FindInstance(gadget->ID()), nullptr);

    // Looking up by name files the waiting objects first. From here on the count and the lookup by
    // id see the gadget too.
    EXPECT_EQ(c->FindInstance(KcString("findme"), false), gadget);
    EXPECT_EQ(c->InstanceCount(), before + 1);
    EXPECT_EQ(c->FindInstance(gadget->ID()), gadget);
    // The widget class finds it among its derived classes only when asked.
    EXPECT_EQ(TestWidget::StaticClass()->FindInstance(KcString("findme"), false), nullptr);
    // The second argument extends the search to derived classes; without it the widget class looks
    // at its own instances alone.
    EXPECT_EQ(TestWidget::StaticClass()->FindInstance(KcString("findme"), true), gadget);
    EXPECT_TRUE(KObjectExists(gadget->ID()));

    // The id is saved before the delete, since it cannot be read from the object afterwards.
    const unsigned id = gadget->ID();
    delete gadget;
    EXPECT_EQ(c->InstanceCount(), before);
    EXPECT_FALSE(KObjectExists(id));
}

TEST_F(ObjectTest, ClassesCreateInstancesUnlessAbstract)
{
    // The instance is created on the heap and belongs to the caller, who has to delete it.
    KcObject* made = TestGadget::StaticClass()->CreateInstance();
    ASSERT_NE(made, nullptr);
    EXPECT_STREQ(made->ClassName(), "TestGadget");
    delete made;
    EXPECT_FALSE(TestGadget::StaticClass()->IsAbstract());
    EXPECT_TRUE(KcObject::StaticClass()->IsAbstract());
    // An abstract class gives nullptr instead of an instance, so callers must check the result.
    EXPECT_EQ(KcObject::StaticClass()->CreateInstance(), nullptr);
}
}  // namespace
