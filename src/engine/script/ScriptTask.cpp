/*
 * Sets a task up to run bytecode, tears it down again, and gives instructions their checked access
 * to stack and code. Start and Call resolve a function and pass its package to Enter, which builds
 * the stack and first frame; Execute then runs the instructions. Halt undoes all of this, and
 * failures to grow the stack end there too, so after a false result the stack may be gone.
 */
#include "engine/script/ScriptTask.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "engine/script/Args.h"
#include "engine/script/Package.h"
#include "engine/script/ScriptEngine.h"
#include "engine/utils/Debug.h"

KM_DEFINE_CLASS(KcScriptTask, KcObject);

namespace
{
constexpr unsigned initial_stack_growth = 32;
}

KcScriptTask::KcScriptTask(unsigned parent_id)
    : m_flags(flag_halted), m_suspend_count(0), m_parent_id(parent_id), m_p_initial_package(nullptr),
      m_p_package(nullptr), m_p_code(nullptr), m_p_dispatch(nullptr), m_code_size(0), m_ip(0), m_p_stack(nullptr),
      m_stack_cells(0), m_top(0), m_frame(0), m_depth(0), m_resume_time(-1.0f), m_time(0.0f), m_atomic(0), m_end(false)
{}

KcScriptTask::~KcScriptTask()
{
    if (!IsHalted()) {
        Halt();
    }
    FreeStack();
}

KtQuillValue KcScriptTask::StackCell(unsigned index) const
{
    return m_p_stack && index <= m_top ? m_p_stack[index] : KtQuillValue();
}

// Entering and leaving --------------------------------------------------------

bool KcScriptTask::Start(const KcString& name, const KcArgs& args)
{
    KcPackage* p_package = nullptr;
    std::uint32_t value = 0;
    bool native = false;
    // The halted test comes first, so a busy task neither loads a package nor loses its state.
    if (!IsHalted() || !Resolve(name, p_package, value, native)) {
        return false;
    }
    if (native) {
        Release(p_package);
        return false;
    }
    // No Release here: Enter fails only through GrowStack, whose Halt has already given the
    // reference back.
    if (!Enter(p_package, value, args)) {
        return false;
    }
    SetName(name);
    return true;
}

bool KcScriptTask::Start(KcPackage* p_package, unsigned offset, const KcArgs& args)
{
    if (!IsHalted() || !p_package) {
        return false;
    }
    // Halt gives back one reference, so the task takes its own and leaves the caller's alone.
    p_package->IncRef();
    if (!Enter(p_package, offset, args)) {
        return false;
    }
    KcString function;
    p_package->LookupFunction(offset, function);
    SetName(p_package->Name() + "." + function);
    return true;
}

bool KcScriptTask::Call(const KcString& name, KcArgs& args)
{
    KcPackage* p_package = nullptr;
    std::uint32_t value = 0;
    bool native = false;
    if (!IsHalted() || !Resolve(name, p_package, value, native)) {
        return false;
    }
    if (native) {
        p_package->CallNative(value, args, this);
        Release(p_package);
        return true;
    }
    if (!Enter(p_package, value, args)) {
        return true;
    }
    SetName("atomic");
    // A negative setting becomes 0, which lets no instruction run.
    const unsigned budget = static_cast<unsigned>(std::max(KcScriptEngine::m_call_instructions, 0));
    const bool finished = RunWithin(budget);
    // A suspended synchronous call could never finish: it ends here.
    if (!IsHalted()) {
        Halt();
    }
    if (!finished) {
        KDebugSignalError(error_script_call_over_budget);
        KTrace(1, "Script call %s halted after %u instructions, as many as call_instructions allows\n", name.CString(),
               budget);
    }
    return finished;
}

// Slices may end early (EndTimeslice), so the budget is spent over them.
bool KcScriptTask::RunWithin(unsigned budget)
{
    for (unsigned left = budget; IsRunning(); left -= Execute(0.0f, 0, left)) {
        // Tested before Execute is called, because Execute takes a most of 0 as no limit. With a
        // budget of 1000 and a slice that ends after 400, the next one gets 600.
        if (left == 0) {
            return false;
        }
    }
    // Suspended counts as not running, so a callee that went to sleep also ends up here, and Call
    // then halts it.
    return true;
}

// Leading dots are skipped and the first dot left splits the name: "..a.b.c" gives package "a" and
// function "b.c". Without a dot the whole name is the package and the function name is empty. On
// success the caller owns the reference; on failure it is already released.
bool KcScriptTask::Resolve(const KcString& name, KcPackage*& p_package, std::uint32_t& value, bool& native)
{
    unsigned start = 0;
    while (start < name.Length() && name.GetAt(start) == '.') {
        ++start;
    }
    const KcString rest = name.Mid(start, name.Length() - start);
    const int dot = rest.Find('.');
    const KcString package = dot < 0 ? rest : rest.Left(static_cast<unsigned>(dot));
    const KcString function =
        dot < 0 ? KcString() : rest.Mid(static_cast<unsigned>(dot) + 1, rest.Length() - static_cast<unsigned>(dot) - 1);

    p_package = KcPackage::Load(package);
    if (!p_package) {
        KDebugSignalError(error_script_package_failed);
        return false;
    }
    if (!p_package->LookupFunction(function, value, native)) {
        KDebugSignalError(error_script_function_not_exported);
        Release(p_package);
        return false;
    }
    return true;
}

void KcScriptTask::Release(KcPackage* p_package)
{
    if (p_package && p_package->RefCount() != 0) {
        p_package->DecRefNoDelete();
    }
}

bool KcScriptTask::Enter(KcPackage* p_package, unsigned offset, const KcArgs& args)
{
    // Stored before anything can fail, so that Halt finds the reference to give back.
    m_p_initial_package = p_package;
    SetCodePackage(p_package);
    m_ip = offset;
    FreeStack();
    // The suspend count is left as it is: a task suspended before its start enters normally but
    // waits for Resume.
    m_flags &= ~flag_halted;
    if (!GrowStack(initial_stack_growth)) {
        return false;
    }
    // Cell 0 holds the sentinel and the frame starts at cell 1, so the first argument is local 0.
    m_p_stack[0] = KtQuillValue::FromUnsigned(stack_sentinel);
    m_top = 0;
    m_frame = 1;
    m_frames.Clear(false);
    sFrame& first = m_frames[0];
    first.m_return_offset = offset;
    first.m_saved_stack = 0;
    first.m_saved_frame = 1;
    first.m_p_return_package = p_package;
    first.m_marked.Clear(false);
    m_depth = 0;
    for (unsigned i = 0; i < args.Count(); ++i) {
        if (!Push(args.Arg(i))) {
            return false;
        }
    }
    return true;
}

void KcScriptTask::SetCodePackage(KcPackage* p_package)
{
    m_p_package = p_package;
    m_p_code = p_package ? p_package->Bytecode() : nullptr;
    m_p_dispatch = p_package ? p_package->DispatchCodes() : nullptr;
    // Without bytecode the size is 0, so every fetch of an immediate fails its bounds check.
    m_code_size = p_package && m_p_code ? p_package->BytecodeSize() : 0;
}

// May run twice, as when GrowStack halts and Execute then calls Fail: the second pass finds a null
// package and no stack.
void KcScriptTask::Halt()
{
    DeleteMarkedObjects();
    m_marks.Clear(true);
    m_mark_places.RemoveAll();
    m_flags |= flag_halted;
    // Calls switch m_p_package without counting references, so the initial package is the one to
    // release.
    Release(m_p_initial_package);
    m_p_initial_package = nullptr;
    SetCodePackage(nullptr);
    FreeStack();
    m_frames.Clear(true);
    m_depth = 0;
}

bool KcScriptTask::Fail()
{
    Halt();
    m_end = true;
    return false;
}

// Sleeping is one more suspension. Execute takes it back once its time is past resume_time, but
// other suspensions still hold the task.
void KcScriptTask::Sleep(float resume_time)
{
    ++m_suspend_count;
    m_flags |= flag_sleeping;
    m_resume_time = resume_time;
}

void KcScriptTask::Resume()
{
    // Without this test the unsigned count would wrap and hold the task suspended.
    if (m_suspend_count != 0) {
        --m_suspend_count;
    }
}

// Stack ---------------------------------------------------------------------------

void KcScriptTask::FreeStack()
{
    delete[] m_p_stack;
    m_p_stack = nullptr;
    m_stack_cells = 0;
    m_top = 0;
    m_frame = 0;
}

bool KcScriptTask::EnsureStackAllows(unsigned n)
{
    // m_top + n is the highest cell to be written, so it must stay below the cell count. The
    // 64-bit sum keeps a huge n from bytecode from wrapping.
    if (m_p_stack && static_cast<std::uint64_t>(m_top) + n < m_stack_cells) {
        return true;
    }
    return GrowStack(n);
}

bool KcScriptTask::GrowStack(unsigned n)
{
    // Grows by half beyond the need: a new stack asked for 32 cells gets 49, and 49 cells asked
    // for one more become 76.
    const std::uint64_t cells = (static_cast<std::uint64_t>(m_stack_cells) + n) * 3 / 2 + 1;
    KtQuillValue* p_stack = cells <= max_stack_cells ? new (std::nothrow) KtQuillValue[cells] : nullptr;
    if (!p_stack) {
        Halt();
        m_end = true;
        return false;
    }
    if (m_p_stack) {
        std::memcpy(static_cast<void*>(p_stack), m_p_stack, sizeof(KtQuillValue) * m_stack_cells);
    }
    delete[] m_p_stack;
    m_p_stack = p_stack;
    m_stack_cells = static_cast<unsigned>(cells);
    return true;
}

bool KcScriptTask::HasOperands(unsigned n) const
{
    // Cells m_frame to m_top belong to the frame. With m_frame 1 and m_top 3, n may be 3 but not
    // 4.
    return m_p_stack && static_cast<std::uint64_t>(m_top) + 1 >= static_cast<std::uint64_t>(m_frame) + n;
}

bool KcScriptTask::Push(KtQuillValue value)
{
    if (!EnsureStackAllows(1)) {
        return false;
    }
    m_p_stack[++m_top] = value;
    return true;
}

bool KcScriptTask::PushUnsigned(unsigned value)
{
    return Push(KtQuillValue::FromUnsigned(value));
}

bool KcScriptTask::Local(unsigned index, unsigned& cell) const
{
    const std::uint64_t at = static_cast<std::uint64_t>(m_frame) + index;
    if (!m_p_stack || at > m_top) {
        return false;
    }
    cell = static_cast<unsigned>(at);
    return true;
}

bool KcScriptTask::Reserve(unsigned char)
{
    unsigned n = 0;
    if (!FetchImmediate32(n) || !EnsureStackAllows(n)) {
        return false;
    }
    for (unsigned i = 0; i < n; ++i) {
        // The new cells lie in the current frame, so Local can reach them at once.
        m_p_stack[++m_top] = KtQuillValue();
    }
    return true;
}

bool KcScriptTask::TimedJump(unsigned char)
{
    unsigned offset = 0;
    unsigned index = 0;
    unsigned duration = 0;
    unsigned cell = 0;
    if (!FetchImmediate32(offset) || !FetchImmediate32(index) || !FetchImmediate32(duration) || !Local(index, cell)) {
        return false;
    }
    KtQuillValue& since = m_p_stack[cell];
    if (m_time - since.m_float > KtQuillValue::FromUnsigned(duration).m_float) {
        since.m_float = m_time;
    } else {
        m_ip = offset;
    }
    return true;
}

// Immediates -----------------------------------------------------------------------------

bool KcScriptTask::FetchBytes(unsigned count, unsigned& value)
{
    // Checked before any byte is read, so a failed fetch leaves m_ip and value as they were.
    if (static_cast<std::uint64_t>(m_ip) + count > m_code_size) {
        return false;
    }
    value = 0;
    for (unsigned i = 0; i < count; ++i) {
        // The lowest byte comes first, whatever the host: 2C 01 00 00 gives 300.
        value |= static_cast<unsigned>(m_p_code[m_ip + i]) << (8 * i);
    }
    m_ip += count;
    return true;
}

bool KcScriptTask::FetchImmediate32(unsigned& value)
{
    return FetchBytes(4, value);
}
