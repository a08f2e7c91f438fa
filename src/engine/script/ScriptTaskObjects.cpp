#include "engine/script/ScriptTask.h"

#include "engine/script/Package.h"
#include "engine/script/ScriptObject.h"

// Marked objects ---------------------------------------------------------------------
// All frames' marks share one list. The running frame's marks are a run at its
// top, above the runs of the frames below; the runs of frames that returned
// are dropped when the frame under them marks again. Each handle's latest
// place finds a mark in the current run at once, and the place it shadowed
// comes back when the mark is dropped.

bool KcScriptTask::MarkObject(unsigned handle)
{
    if (m_depth >= m_frames.Count()) {
        return false;
    }
    const unsigned first = MarkedRunStart();
    sMarkedRun& run = m_frames[m_depth].m_marked;
    ForgetMarksFrom(first + run.m_count);
    unsigned place = no_place;
    if (m_mark_places.Find(handle, place) && place >= first) {
        return true;
    }
    if (m_marks.Count() >= max_marks) {
        return false;
    }
    m_marks.Add(sMark{handle, place});
    m_mark_places[handle] = m_marks.Count() - 1;
    ++run.m_count;
    return true;
}

// A frame's run lies after the run of the nearest placed frame below it; the
// empty frames between are placed there too, so each call is walked once.
unsigned KcScriptTask::MarkedRunStart()
{
    unsigned placed = m_depth;
    while (placed != 0 && m_frames[placed].m_marked.m_first == sMarkedRun::unplaced) {
        --placed;
    }
    sMarkedRun& base = m_frames[placed].m_marked;
    if (base.m_first == sMarkedRun::unplaced) {
        base.m_first = 0;
    }
    for (unsigned depth = placed + 1; depth <= m_depth; ++depth) {
        m_frames[depth].m_marked.m_first = base.m_first + base.m_count;
    }
    return m_frames[m_depth].m_marked.m_first;
}

void KcScriptTask::ForgetMarksFrom(unsigned place)
{
    for (unsigned i = m_marks.Count(); i > place; --i) {
        const sMark& mark = m_marks[i - 1];
        if (mark.m_shadowed == no_place) {
            m_mark_places.Remove(mark.m_handle);
        } else {
            m_mark_places[mark.m_handle] = mark.m_shadowed;
        }
    }
    if (place < m_marks.Count()) {
        m_marks.SetSize(place);
    }
}

void KcScriptTask::DeleteMarkedObjects()
{
    if (m_depth >= m_frames.Count()) {
        return;
    }
    sMarkedRun& run = m_frames[m_depth].m_marked;
    if (run.m_count == 0) {
        return;
    }
    for (unsigned i = run.m_first; i < run.m_first + run.m_count; ++i) {
        delete KiScriptObject::Find(m_marks[i].m_handle);
    }
    ForgetMarksFrom(run.m_first);
    run.m_count = 0;
}

// Script objects -------------------------------------------------------------------------

bool KcScriptTask::ObjectInstruction(unsigned char opcode)
{
    unsigned operand = 0;
    switch (opcode) {
    case op_new_object: return FetchImmediate32(operand) && PushObject(KiScriptObject::Create(operand));
    case op_load_string:
        return FetchImmediate32(operand) && PushObject(new KcScriptString(m_p_package->StringLiteral(operand)));
    case op_mark_object: return MarkTop();
    case op_delete_marked_objects: DeleteMarkedObjects(); return true;
    case op_store_object: return StoreObject();
    case op_equal_objects: return EqualObjects();
    default: return CloneObject();
    }
}

bool KcScriptTask::PushObject(KiScriptObject* p_object)
{
    unsigned handle = p_object ? p_object->Handle() : 0;
    if (handle == 0) {
        // Without a handle no cell can ever name it.
        delete p_object;
    }
    if (!PushUnsigned(handle)) {
        delete KiScriptObject::Find(handle);
        return false;
    }
    return true;
}

KiScriptObject* KcScriptTask::TopObject() const
{
    return HasOperands(1) ? KiScriptObject::Find(m_p_stack[m_top].m_handle) : nullptr;
}

bool KcScriptTask::MarkTop()
{
    if (!HasOperands(1)) {
        return false;
    }
    // A type NewObject does not know leaves 0, which marks nothing.
    const unsigned handle = m_p_stack[m_top].m_handle;
    if (handle == 0) {
        return true;
    }
    return KiScriptObject::Find(handle) && MarkObject(handle);
}

bool KcScriptTask::StoreObject()
{
    unsigned index = 0;
    unsigned cell = 0;
    if (!FetchImmediate32(index) || !Local(index, cell)) {
        return false;
    }
    KiScriptObject* p_target = KiScriptObject::Find(m_p_stack[cell].m_handle);
    const KiScriptObject* p_source = TopObject();
    if (!p_target || !p_source || p_target->Type() != p_source->Type()) {
        return false;
    }
    if (p_target != p_source) {
        p_target->AssignObject(*p_source);
    }
    return true;
}

bool KcScriptTask::EqualObjects()
{
    if (!HasOperands(2)) {
        return false;
    }
    const KiScriptObject* p_top = TopObject();
    const KiScriptObject* p_under = KiScriptObject::Find(m_p_stack[m_top - 1].m_handle);
    if (!p_top || !p_under) {
        return false;
    }
    --m_top;
    m_p_stack[m_top] = KtQuillValue::FromBool(p_under->IsEqual(*p_top));
    return true;
}

bool KcScriptTask::CloneObject()
{
    const KiScriptObject* p_object = TopObject();
    if (!p_object) {
        return false;
    }
    --m_top;
    return PushObject(p_object->Copy());
}
