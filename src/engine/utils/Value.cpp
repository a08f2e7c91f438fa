/*
 * Holds one value of a changing type, either in a 32-bit word or as a heap object behind a void
 * pointer whose real type only m_type tells. Writes go through ChangeType, which frees the old
 * object and makes one for the new type before the data is copied in. VisitOwnedType pairs type
 * numbers with payload types, so copying, creating and freeing agree. The owned readers and Assign
 * check the type first, while Int, Float, Bool and OID by default read the raw word.
 */
#include "engine/utils/Value.h"

#include "engine/utils/Archive.h"
#include "engine/utils/Truncate.h"

#include <bit>
#include <cmath>
#include <type_traits>

namespace
{

// Calls f with the payload type of an owned type; nothing for the others.
template<class F>
void VisitOwnedType(KeType type, F&& f)
{
    // A new owned type needs its case here: without one, ChangeType would leave the pointer null
    // and Payload would dereference it.
    switch (type) {
    case KtString: f(std::type_identity<KcString>()); break;
    case KtVector: f(std::type_identity<KcGenericVector<float>>()); break;
    case KtColour: f(std::type_identity<KcColour>()); break;
    case KtDoubleVector: f(std::type_identity<KcGenericVector<double>>()); break;
    case KtQuaternion: f(std::type_identity<KcGenericQuaternion<float>>()); break;
    case KtOIDArray: f(std::type_identity<KcList<unsigned>>()); break;
    default: break;
    }
}

// Zero vectors and quaternion; empty string and list, black.
template<class T>
T FreshPayload()
{
    if constexpr (std::is_same_v<T, KcGenericVector<float>> || std::is_same_v<T, KcGenericVector<double>> ||
                  std::is_same_v<T, KcGenericQuaternion<float>>)
        return T(KZero);
    else
        return T();
}

// A NaN is not zero, yet it reads as false.
bool IsNonZero(float f)
{
    // NaN compares unequal to zero, so the first test alone would accept it.
    return f != 0.0f && !std::isnan(f);
}

template<class T>
void SerialiseVector(KcArchive& archive, KcGenericVector<T>& v)
{
    archive << v.x << v.y << v.z;
}

}  // namespace

// The type passed in must be the one VisitOwnedType pairs with T, since Payload casts unchecked. A
// reference to the value's own payload dies when the value changes type.
template<class T>
const T& KcValue::Owned(KeType type) const
{
    if (m_type == type)
        return Payload<T>();
    // One constant per T, shared by all values, so the returned reference outlives the value that
    // was asked.
    static const T fresh = FreshPayload<T>();
    return fresh;
}

template<class T>
void KcValue::AssignOwned(T& target, KeType type) const
{
    if (m_type == type)
        target = Payload<T>();
}

template<class T>
KcValue& KcValue::AssignPayload(const T& payload, KeType type)
{
    // When payload is this value's own object, as in v = v.String() on a string, the type already
    // matches and ChangeType returns without freeing it.
    ChangeType(type);
    Payload<T>() = payload;
    return *this;
}

KcValue& KcValue::AssignWord(unsigned word, KeType type)
{
    ChangeType(type);
    m_word = word;
    return *this;
}

// The value's number in another scalar type; 0 where no conversion applies.
template<class T>
T KcValue::Converted() const
{
    // Assign leaves out untouched when nothing fits, so the zero set here is the fallback: a
    // string gives 0.
    T out{};
    Assign(out);
    return out;
}

// The other constructors start from this state, because their assignment reaches ChangeType, which
// reads m_type to decide what to free.
KcValue::KcValue() : m_type(KtEmpty), m_word(0), m_p_payload(nullptr) {}

KcValue::KcValue(int i) : KcValue()
{
    *this = i;
}
KcValue::KcValue(float f) : KcValue()
{
    *this = f;
}
KcValue::KcValue(bool b) : KcValue()
{
    *this = b;
}
KcValue::KcValue(unsigned oid) : KcValue()
{
    *this = oid;
}
KcValue::KcValue(const KcString& s) : KcValue()
{
    *this = s;
}
KcValue::KcValue(const KcList<unsigned>& list) : KcValue()
{
    *this = list;
}
KcValue::KcValue(const KcGenericVector<float>& v) : KcValue()
{
    *this = v;
}
KcValue::KcValue(const KcGenericVector<double>& v) : KcValue()
{
    *this = v;
}
KcValue::KcValue(const KcGenericQuaternion<float>& q) : KcValue()
{
    *this = q;
}
KcValue::KcValue(const KcColour& c) : KcValue()
{
    *this = c;
}
KcValue::KcValue(const KcValue& other) : KcValue()
{
    *this = other;
}

KcValue::~KcValue()
{
    FreePayload();
}

KcValue& KcValue::operator=(const KcValue& other)
{
    if (this == &other)
        return *this;
    // From here both sides have the same type, so one visit finds an object of type T on each.
    ChangeType(other.m_type);
    m_word = other.m_word;
    VisitOwnedType(m_type, [&]<class T>(std::type_identity<T>) { Payload<T>() = other.Payload<T>(); });
    return *this;
}

KcValue& KcValue::operator=(int i)
{
    return AssignWord(static_cast<unsigned>(i), KtInt);
}
KcValue& KcValue::operator=(float f)
{
    // Keeps the bit pattern: 1.0f is stored as 0x3F800000, and Float(false) turns the same bits
    // back.
    return AssignWord(std::bit_cast<unsigned>(f), KtFloat);
}
KcValue& KcValue::operator=(bool b)
{
    return AssignWord(b ? 1 : 0, KtBool);
}
KcValue& KcValue::operator=(unsigned oid)
{
    return AssignWord(oid, KtOID);
}
KcValue& KcValue::operator=(const KcString& s)
{
    return AssignPayload(s, KtString);
}
KcValue& KcValue::operator=(const KcList<unsigned>& list)
{
    return AssignPayload(list, KtOIDArray);
}
KcValue& KcValue::operator=(const KcGenericVector<float>& v)
{
    return AssignPayload(v, KtVector);
}
KcValue& KcValue::operator=(const KcGenericVector<double>& v)
{
    return AssignPayload(v, KtDoubleVector);
}
KcValue& KcValue::operator=(const KcGenericQuaternion<float>& q)
{
    return AssignPayload(q, KtQuaternion);
}
KcValue& KcValue::operator=(const KcColour& c)
{
    return AssignPayload(c, KtColour);
}

int KcValue::Int(bool convert) const
{
    // With convert, a float 2.9 gives 2 and -2.9 gives -2. Without it, 1.0f reads as 1065353216,
    // its bit pattern.
    if (convert && m_type == KtFloat)
        return KTruncateToInt(Float(false));
    return static_cast<int>(m_word);
}

float KcValue::Float(bool convert) const
{
    if (convert && m_type == KtInt)
        return static_cast<float>(Int(false));
    return std::bit_cast<float>(m_word);
}

bool KcValue::Bool(bool) const
{
    // Only the low byte counts: an integer 256 reads as false here, while Assign to a bool gives
    // true for it.
    return (m_word & 0xFF) != 0;
}

unsigned KcValue::OID(bool) const
{
    return m_word;
}

const KcString& KcValue::String() const
{
    return Owned<KcString>(KtString);
}
const KcGenericVector<float>& KcValue::Vector() const
{
    return Owned<KcGenericVector<float>>(KtVector);
}
const KcGenericVector<double>& KcValue::DoubleVector() const
{
    return Owned<KcGenericVector<double>>(KtDoubleVector);
}
const KcGenericQuaternion<float>& KcValue::Quaternion() const
{
    return Owned<KcGenericQuaternion<float>>(KtQuaternion);
}
const KcColour& KcValue::Colour() const
{
    return Owned<KcColour>(KtColour);
}
const KcList<unsigned>& KcValue::List() const
{
    return Owned<KcList<unsigned>>(KtOIDArray);
}

void KcValue::Assign(int& target) const
{
    if (m_type == KtInt)
        target = Int(false);
    else if (m_type == KtFloat)
        target = KTruncateToInt(Float(false));
    else if (m_type == KtBool)
        target = Bool(false) ? 1 : 0;
}

void KcValue::Assign(float& target) const
{
    if (m_type == KtFloat)
        target = Float(false);
    else if (m_type == KtInt)
        target = static_cast<float>(Int(false));
    else if (m_type == KtBool)
        target = Bool(false) ? 1.0f : 0.0f;
}

void KcValue::Assign(bool& target) const
{
    if (m_type == KtBool)
        target = Bool(false);
    else if (m_type == KtInt)
        target = Int(false) != 0;
    else if (m_type == KtFloat)
        target = IsNonZero(Float(false));
}

void KcValue::Assign(KcString& target) const
{
    AssignOwned(target, KtString);
}
void KcValue::Assign(KcList<unsigned>& target) const
{
    AssignOwned(target, KtOIDArray);
}
void KcValue::Assign(KcGenericVector<float>& target) const
{
    AssignOwned(target, KtVector);
}
void KcValue::Assign(KcGenericVector<double>& target) const
{
    AssignOwned(target, KtDoubleVector);
}
void KcValue::Assign(KcGenericQuaternion<float>& target) const
{
    AssignOwned(target, KtQuaternion);
}
void KcValue::Assign(KcColour& target) const
{
    AssignOwned(target, KtColour);
}

// Each result is formed from the old type before the assignment changes it. A source that does not
// convert still takes a type with a case below, holding zero or black: a string cast to KtInt
// becomes integer 0. A target without a case leaves the value as it is.
void KcValue::Cast(KeType target)
{
    if (m_type == target)
        return;
    switch (target) {
    case KtInt: *this = Converted<int>(); break;
    case KtFloat: *this = Converted<float>(); break;
    case KtBool: *this = Converted<bool>(); break;
    case KtOID: *this = static_cast<unsigned>(Converted<int>()); break;
    // The conditional yields a temporary vector, so the source colour can be freed during the
    // assignment.
    case KtVector: *this = m_type == KtColour ? Colour().GetRGB() : FreshPayload<KcGenericVector<float>>(); break;
    case KtColour: {
        KcColour colour;
        if (m_type == KtVector)
            colour.SetRGB(Vector());
        *this = colour;
        break;
    }
    default: break;
    }
}

void KcValue::BecomeType(KeType type)
{
    ChangeType(type);
}

void KcValue::ChangeType(KeType type)
{
    if (m_type == type)
        return;
    // Must come before m_type changes, because FreePayload picks the type to delete from m_type.
    FreePayload();
    m_type = type;
    VisitOwnedType(m_type, [&]<class T>(std::type_identity<T>) { m_p_payload = new T(FreshPayload<T>()); });
}

// Deleting needs the real type, as a void pointer runs no destructor. Inline types own nothing, so
// for them only the pointer is cleared.
void KcValue::FreePayload()
{
    VisitOwnedType(m_type, [&]<class T>(std::type_identity<T>) { delete static_cast<T*>(m_p_payload); });
    m_p_payload = nullptr;
}

KcArchive& operator<<(KcArchive& archive, KcValue& value)
{
    // The number loads into a local first: written straight into m_type, it would make ChangeType
    // treat the old payload as the wrong type.
    unsigned type = value.m_type;
    archive << type;
    if (archive.IsLoading()) {
        value.ChangeType(type > KtQuaternionArray ? KtEmpty : static_cast<KeType>(type));
    }
    switch (value.m_type) {
    case KtInt:
    case KtFloat:
    case KtOID: archive << value.m_word; break;
    case KtBool: {
        bool b = value.Bool(false);
        archive << b;
        // Leaves the word at exactly 0 or 1; when loading, this is the step that puts the flag
        // into the value.
        value.m_word = b ? 1 : 0;
        break;
    }
    case KtString: archive << value.Payload<KcString>(); break;
    case KtVector: SerialiseVector(archive, value.Payload<KcGenericVector<float>>()); break;
    case KtDoubleVector: SerialiseVector(archive, value.Payload<KcGenericVector<double>>()); break;
    default: break;
    }
    return archive;
}
