#pragma once

#include <cstdint>

#include "engine/utils/List.h"
#include "engine/utils/Set.h"
#include "engine/utils/String.h"

// A Quill value too big for a cell: a string, or a list or set of object ids.
// Every live script object holds a handle in one process-wide table; cells
// carry the handle, and Find turns it back into the object only while that
// very object lives, so a forged or stale handle finds nothing.
class KiScriptObject
{
public:
    enum eType : unsigned
    {
        type_none = 0,
        type_string = 1,
        type_list = 2,
        type_set = 3
    };

    // A new empty object of the type, owned by the caller; null for any other
    // number.
    static KiScriptObject* Create(unsigned type);
    // Case counts: only the exact class names are script object types.
    static eType TypeFromName(const KcString& name);

    // The live object of the handle, or null.
    static KiScriptObject* Find(unsigned handle);
    // Null also when the object is of another type.
    static KiScriptObject* Find(unsigned handle, eType type);
    static unsigned LiveCount();

    // Take the contents of another object. An object of another type is
    // ignored: the contents cannot be taken over.
    virtual void AssignObject(const KiScriptObject& other) = 0;
    // False for an object of another type.
    virtual bool IsEqual(const KiScriptObject& other) const = 0;
    // A new object, owned by the caller.
    virtual KiScriptObject* Copy() const = 0;
    virtual ~KiScriptObject();

    // 0 when the handle table was full: the object then cannot go into a cell.
    unsigned Handle() const { return m_handle; }
    eType Type() const { return m_type; }

protected:
    explicit KiScriptObject(eType type);
    // A copy is another object with a handle of its own.
    KiScriptObject(const KiScriptObject& other);
    KiScriptObject& operator=(const KiScriptObject&) { return *this; }

private:
    unsigned m_handle;
    eType m_type;
};

class KcScriptString : public KiScriptObject
{
public:
    KcScriptString();
    explicit KcScriptString(const KcString& value);
    KcScriptString(const KcScriptString& other);
    KcScriptString& operator=(const KcScriptString& other);

    // The live string of the handle, or null.
    static KcScriptString* Find(unsigned handle);

    void AssignObject(const KiScriptObject& other) override;
    bool IsEqual(const KiScriptObject& other) const override;
    KiScriptObject* Copy() const override;

    void SetString(const KcString& value) { m_string = value; }
    const KcString& String() const { return m_string; }

private:
    KcString m_string;
};

class KcScriptList : public KiScriptObject
{
public:
    KcScriptList();
    explicit KcScriptList(const KcList<unsigned>& value);
    KcScriptList(const KcScriptList& other);
    KcScriptList& operator=(const KcScriptList& other);

    static KcScriptList* Find(unsigned handle);

    void AssignObject(const KiScriptObject& other) override;
    bool IsEqual(const KiScriptObject& other) const override;
    KiScriptObject* Copy() const override;

    void SetList(const KcList<unsigned>& value) { m_list = value; }
    const KcList<unsigned>& List() const { return m_list; }
    KcList<unsigned>& List() { return m_list; }

private:
    KcList<unsigned> m_list;
};

class KcScriptSet : public KiScriptObject
{
public:
    KcScriptSet();
    explicit KcScriptSet(const KcSet<unsigned>& value);
    KcScriptSet(const KcScriptSet& other);
    KcScriptSet& operator=(const KcScriptSet& other);

    static KcScriptSet* Find(unsigned handle);

    void AssignObject(const KiScriptObject& other) override;
    bool IsEqual(const KiScriptObject& other) const override;
    KiScriptObject* Copy() const override;

    void SetSet(const KcSet<unsigned>& value) { m_set = value; }
    const KcSet<unsigned>& Set() const { return m_set; }
    KcSet<unsigned>& Set() { return m_set; }

private:
    KcSet<unsigned> m_set;
};
