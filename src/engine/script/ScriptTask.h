#pragma once

#include <cstdint>
#include <vector>

#include "engine/script/Opcodes.h"
#include "engine/script/QuillValue.h"
#include "engine/utils/Array.h"
#include "engine/utils/Map.h"
#include "engine/utils/Object.h"

class KcArgs;
class KcPackage;
class KiScriptObject;

// One thread of Quill execution: a stack of 32-bit cells, a chain of call
// frames and an instruction pointer into a package's bytecode. Bytecode is
// outside input, so every stack, local, code, dependency and object access is
// checked; malformed code halts the task instead of reaching memory.
class KcScriptTask : public KcObject
{
    KM_DECLARE_CLASS(KcScriptTask);

    enum eFlags : unsigned
    {
        flag_halted = 2,
        flag_sleeping = 4
    };

#define KM_QUILL_ENUMERATOR(name, bytes, fast, run) op_##name,
    enum eOpcode : unsigned char
    {
        KM_QUILL_OPCODES(KM_QUILL_ENUMERATOR) opcode_count
    };
#undef KM_QUILL_ENUMERATOR

    // The fast loop dispatches on a code of its own for each code offset:
    // the opcode there, or, for a Load followed by an instruction it runs in
    // sequence, a code for the pair, which runs both in one turn of the loop;
    // an instruction whose immediates, or the next opcode byte where the loop
    // goes on in sequence, would lie past the end has the general code, which
    // hands it to Step. Each offset's code
    // depends only on the bytes from there on, so code entered anywhere
    // dispatches as its bytes say.
    static std::vector<unsigned char> DispatchCodes(const unsigned char* p_code, unsigned size);
#define KM_QUILL_PAIRED(name, bytes, fast, run) +(KQuillRunsInSequence(op_##name) ? 1 : 0)
    static constexpr unsigned dispatch_general = opcode_count KM_QUILL_OPCODES(KM_QUILL_PAIRED);
    static constexpr unsigned dispatch_code_count = dispatch_general + 1;
    static_assert(dispatch_code_count <= 256, "dispatch codes are bytes");
#undef KM_QUILL_PAIRED

    // The sentinel below the entry function's first argument.
    static constexpr unsigned stack_sentinel = 0xBAD0BAD;
    // Cells a stack may hold; code asking for more is malformed.
    static constexpr unsigned max_stack_cells = 1u << 24;
    // Nested calls a task may make; deeper recursion is malformed.
    static constexpr unsigned max_call_depth = 1u << 16;
    // Marks a task may hold over all its frames, as many as there can be live
    // script objects; code marking more is malformed.
    static constexpr unsigned max_marks = 1u << 20;

    explicit KcScriptTask(unsigned parent_id = 0);
    ~KcScriptTask() override;

    // Runs until the slice (milliseconds; 0 for no limit) is spent, `most`
    // instructions have run (0 for no limit), the code ends its slice, or the
    // task stops running. Returns the instructions run.
    unsigned Execute(float time, unsigned slice, unsigned most = 0);

    // False when the stack cannot take n more cells; the task is then halted.
    bool EnsureStackAllows(unsigned n);
    bool GrowStack(unsigned n);

    // The object in a cell, by its handle, for the current frame; an object
    // the frame has marked already adds nothing. False when the task holds as
    // many marks as it may.
    bool MarkObject(unsigned handle);
    void DeleteMarkedObjects();

    // Qualified name "package.function". False for a native function, which
    // cannot run as a task.
    bool Start(const KcString& name, const KcArgs& args);
    bool Start(KcPackage* p_package, unsigned offset, const KcArgs& args);
    // Runs the named function to completion; a native gets args itself. A
    // compiled function that runs more instructions than the engine's
    // "call_instructions" allows is halted, and the call fails.
    bool Call(const KcString& name, KcArgs& args);
    void Halt();
    void Suspend()
    {
        ++m_suspend_count;
    }
    void Sleep(float resume_time);
    void Resume();
    void Reparent(unsigned parent_id)
    {
        m_parent_id = parent_id;
    }

    bool IsHalted() const
    {
        return (m_flags & flag_halted) != 0;
    }
    bool IsSleeping() const
    {
        return (m_flags & flag_sleeping) != 0;
    }
    bool IsSuspended() const
    {
        return m_suspend_count != 0;
    }
    bool IsRunning() const
    {
        return !IsHalted() && !IsSuspended();
    }
    unsigned SuspendCount() const
    {
        return m_suspend_count;
    }
    float ResumeTime() const
    {
        return m_resume_time;
    }
    KcPackage* Package() const
    {
        return m_p_package;
    }
    KcPackage* InitialPackage() const
    {
        return m_p_initial_package;
    }
    unsigned ParentID() const
    {
        return m_parent_id;
    }
    unsigned CallDepth() const
    {
        return m_depth;
    }
    // Cells from the sentinel to the top cell, for inspection.
    unsigned StackDepth() const
    {
        return m_p_stack ? m_top + 1 : 0;
    }
    KtQuillValue StackCell(unsigned index) const;

private:
    // A frame's marks: a run of the task's marked list.
    struct sMarkedRun
    {
        static constexpr unsigned unplaced = 0xFFFFFFFF;
        unsigned m_first = unplaced;
        unsigned m_count = 0;

        // Empties the run; it is placed again at the frame's first mark.
        void Clear(bool) { *this = sMarkedRun(); }
    };

    struct sMark
    {
        unsigned m_handle;
        // The handle's place in the list before this mark, or no_place.
        unsigned m_shadowed;
    };
    static constexpr unsigned no_place = 0xFFFFFFFF;

    struct sFrame
    {
        unsigned m_return_offset = 0;
        unsigned m_saved_stack = 0;
        unsigned m_saved_frame = 0;
        KcPackage* m_p_return_package = nullptr;
        sMarkedRun m_marked;
    };

    // Splits "package.function", loads the package and finds the export;
    // the package keeps the reference Load gave it.
    static bool Resolve(const KcString& name, KcPackage*& p_package, std::uint32_t& value, bool& native);
    // Gives back a task's reference without deleting the package.
    static void Release(KcPackage* p_package);
    // Runs until the task stops running; false when it is still running after
    // the budget's instructions.
    bool RunWithin(unsigned budget);
    // False when the arguments do not fit; the task is then halted.
    bool Enter(KcPackage* p_package, unsigned offset, const KcArgs& args);
    void SetCodePackage(KcPackage* p_package);
    void FreeStack();
    // Halts the task on malformed code; always false.
    bool Fail();

    // The registers an instruction works on; the fast loop keeps them in
    // locals, Step in members.
    struct sRegisters;
    // What became of a common instruction.
    enum eEffect
    {
        effect_done,
        // The stack must grow first; nothing was changed.
        effect_needs_room,
        // Malformed, or a case for Step; nothing was changed.
        effect_refused,
        // Done, and the task stopped running or its turn ended.
        effect_stopped
    };

    // The common instructions, run with the registers in locals.
    bool RunInline(unsigned& count, unsigned deadline, bool timed, unsigned most);

    // One instruction's effect; false when the code is malformed.
    bool Step(unsigned char opcode);
    // A common instruction with the registers in members; it grows the stack
    // when the instruction needs room.
    bool StepCommon(unsigned char opcode);
    eEffect Common(sRegisters& r, unsigned char opcode);
    sRegisters Registers(bool proven) const;
    void Keep(const sRegisters& r);
    bool FetchImmediate32(unsigned& value);
    bool FetchBytes(unsigned count, unsigned& value);

    // True when the current frame holds n cells above its frame pointer.
    bool HasOperands(unsigned n) const;
    bool Push(KtQuillValue value);
    bool PushUnsigned(unsigned value);
    bool Local(unsigned index, unsigned& cell) const;

    // The instructions only the general path runs, each given its opcode.
    bool Reserve(unsigned char opcode);
    bool HaltInstruction(unsigned char opcode);
    bool EndTimeslice(unsigned char opcode);
    bool EnterAtomic(unsigned char opcode);
    bool LeaveAtomic(unsigned char opcode);

    // Each common instruction, written once for the fast loop and Step.
    static eEffect Skip(sRegisters& r, unsigned char opcode);
    static eEffect Pop(sRegisters& r, unsigned char opcode);
    static eEffect Load(sRegisters& r, unsigned char opcode);
    static eEffect Store(sRegisters& r, unsigned char opcode);
    static eEffect Jump(sRegisters& r, unsigned char opcode);
    static eEffect Binary(sRegisters& r, unsigned char opcode);
    static eEffect Unary(sRegisters& r, unsigned char opcode);
    eEffect EnterCall(sRegisters& r, unsigned char opcode);
    eEffect LeaveCall(sRegisters& r, unsigned char opcode);
    void SwitchPackage(sRegisters& r, KcPackage* p_package);
    eEffect NativeCall(sRegisters& r);

    bool CallOut(unsigned char opcode);
    // Pops the n arguments into a block, runs the callee and leaves its
    // result in their place.
    void RunCallee(unsigned char opcode, KcPackage* p_callee, unsigned value, unsigned n);
    bool Dependency(unsigned index, KcPackage*& p_package) const;

    // Where the current frame's run starts, placing it when a call emptied it.
    unsigned MarkedRunStart();
    // Drops the marks from the place on, giving each handle its earlier place.
    void ForgetMarksFrom(unsigned place);

    bool ObjectInstruction(unsigned char opcode);
    // Pushes the object's handle; an object without one is deleted and 0
    // pushed.
    bool PushObject(KiScriptObject* p_object);
    KiScriptObject* TopObject() const;
    bool MarkTop();
    bool StoreObject();
    bool EqualObjects();
    bool CloneObject();
    bool TimedJump(unsigned char opcode);

    unsigned m_flags;
    unsigned m_suspend_count;
    unsigned m_parent_id;
    KcPackage* m_p_initial_package;
    KcPackage* m_p_package;
    const unsigned char* m_p_code;
    const unsigned char* m_p_dispatch;
    unsigned m_code_size;
    unsigned m_ip;
    KtQuillValue* m_p_stack;
    unsigned m_stack_cells;
    unsigned m_top;
    unsigned m_frame;
    KcArray<sFrame> m_frames;
    unsigned m_depth;
    float m_resume_time;
    KcArray<sMark> m_marks;
    // Each marked handle's latest place in m_marks.
    KcMap<unsigned, unsigned> m_mark_places;

    // Per Execute call.
    float m_time;
    unsigned m_atomic;
    bool m_end;
};
