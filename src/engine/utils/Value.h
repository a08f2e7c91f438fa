#pragma once

#include "engine/utils/Colour.h"
#include "engine/utils/List.h"
#include "engine/utils/Quaternion.h"
#include "engine/utils/String.h"
#include "engine/utils/Vector.h"

class KcArchive;

// Value types, shared with the property tables: these use 1-8 and the arrays
// 10-17, array type t holding elements of type t - 9. Only values carry the
// object-id list (13); the other array types exist as type numbers alone.
enum KeType : unsigned
{
    KtEmpty = 0,
    KtInt = 1,
    KtFloat = 2,
    KtBool = 3,
    KtOID = 4,
    KtString = 5,
    KtVector = 6,
    KtColour = 7,
    KtDoubleVector = 8,
    KtQuaternion = 9,
    KtIntArray = 10,
    KtFloatArray = 11,
    KtBoolArray = 12,
    KtOIDArray = 13,
    KtStringArray = 14,
    KtVectorArray = 15,
    KtColourArray = 16,
    KtDoubleVectorArray = 17,
    KtQuaternionArray = 18
};

// Property tables use the array types 10-17 only.
inline bool KIsArrayType(KeType type)
{
    return type >= KtIntArray && type <= KtDoubleVectorArray;
}

// The type of what one write stores: the element type for arrays.
inline KeType KStoredType(KeType type)
{
    return KIsArrayType(type) ? static_cast<KeType>(type - 9) : type;
}

// The engine's tagged variant: a type and one payload. Integers, floats,
// booleans and object ids live in a 32-bit word; strings, vectors, colours,
// quaternions and object-id lists are heap objects the value owns.
class KcValue
{
public:
    KcValue();
    KcValue(int i);
    KcValue(float f);
    KcValue(bool b);
    KcValue(unsigned oid);
    KcValue(const KcString& s);
    KcValue(const KcList<unsigned>& list);
    KcValue(const KcGenericVector<float>& v);
    KcValue(const KcGenericVector<double>& v);
    KcValue(const KcGenericQuaternion<float>& q);
    KcValue(const KcColour& c);
    // A C string would silently pick the boolean constructor: say KcString.
    KcValue(const char*) = delete;
    KcValue(const KcValue& other);
    ~KcValue();

    KcValue& operator=(const KcValue& other);
    KcValue& operator=(int i);
    KcValue& operator=(float f);
    KcValue& operator=(bool b);
    KcValue& operator=(unsigned oid);
    KcValue& operator=(const KcString& s);
    KcValue& operator=(const KcList<unsigned>& list);
    KcValue& operator=(const KcGenericVector<float>& v);
    KcValue& operator=(const KcGenericVector<double>& v);
    KcValue& operator=(const KcGenericQuaternion<float>& q);
    KcValue& operator=(const KcColour& c);
    KcValue& operator=(const char*) = delete;

    KeType Type() const { return m_type; }

    // Without conversion these read the payload word as the requested type,
    // whatever the value's type. Int(true) truncates a float, Float(true)
    // converts an integer; the flag of Bool and OID changes nothing.
    int Int(bool convert = false) const;
    float Float(bool convert = false) const;
    bool Bool(bool convert = false) const;
    unsigned OID(bool convert = false) const;

    operator int() const { return Int(false); }
    operator float() const { return Float(false); }
    operator bool() const { return Bool(false); }
    operator unsigned int() const { return OID(false); }

    // The owned payload. A value of another type answers the fresh payload of
    // the asked type (empty, zero or black) rather than misread its own.
    const KcString& String() const;
    const KcGenericVector<float>& Vector() const;
    const KcGenericVector<double>& DoubleVector() const;
    const KcGenericQuaternion<float>& Quaternion() const;
    const KcColour& Colour() const;
    const KcList<unsigned>& List() const;

    operator const KcString&() const { return String(); }
    operator const KcGenericVector<float>&() const { return Vector(); }
    operator const KcGenericVector<double>&() const { return DoubleVector(); }
    operator const KcGenericQuaternion<float>&() const { return Quaternion(); }
    operator const KcColour&() const { return Colour(); }
    operator const KcList<unsigned>&() const { return List(); }

    // Write the value into target when the types fit; otherwise leave it.
    void Assign(int& target) const;
    void Assign(float& target) const;
    void Assign(bool& target) const;
    void Assign(KcString& target) const;
    void Assign(KcList<unsigned>& target) const;
    void Assign(KcGenericVector<float>& target) const;
    void Assign(KcGenericVector<double>& target) const;
    void Assign(KcGenericQuaternion<float>& target) const;
    void Assign(KcColour& target) const;

    // Converts in place. Numbers convert among themselves, vectors and
    // colours into each other; strings, lists and the other types never
    // convert, and no value becomes a string.
    void Cast(KeType target);
    // Takes the type with a fresh payload; the same type changes nothing.
    void BecomeType(KeType type);

    // The type word, then the payload of integers, floats, booleans, object
    // ids, strings and both vectors. Other types travel as their type alone
    // and load with a fresh payload (a loading value that already has the type
    // keeps its own); a type above 18 loads as empty.
    friend KcArchive& operator<<(KcArchive& archive, KcValue& value);

private:
    // Frees the old payload and makes a fresh one. A change to an inline type
    // leaves the word for the caller to write.
    void ChangeType(KeType type);
    void FreePayload();

    template<class T>
    T& Payload() const
    {
        return *static_cast<T*>(m_p_payload);
    }
    template<class T>
    const T& Owned(KeType type) const;
    template<class T>
    void AssignOwned(T& target, KeType type) const;
    template<class T>
    KcValue& AssignPayload(const T& payload, KeType type);
    KcValue& AssignWord(unsigned word, KeType type);
    template<class T>
    T Converted() const;

    KeType m_type;
    unsigned m_word;
    // Kept apart from the word: a pointer does not fit in 32 bits here.
    void* m_p_payload;
};
