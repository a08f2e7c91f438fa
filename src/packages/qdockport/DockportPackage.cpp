// The package of dock ports: docking two ports directly, counting and
// listing a sim's ports by type and status, locking, and the port type.
#include <iterator>

#include "engine/world/Subsim.h"
#include "game/core/Sim.h"
#include "game/systems/DockPort.h"
#include "packages/frame/NativeCells.h"
#include "packages/frame/PackageFrame.h"

extern const char q_package_name[] = "qDockport";

namespace
{
// The type bits a script's type code stands for, and whether untyped ports
// count too.
struct sTypeCode
{
    bool m_untyped;
    unsigned m_mask;
};
constexpr sTypeCode type_codes[] = {{true, 0x31},  {true, 0},     {false, 0x01}, {false, 0x02}, {false, 0x04},
                                    {false, 0x08}, {false, 0x10}, {false, 0x20}, {false, 0x31}};

enum eStatus
{
    S_Free = 1,
    S_Busy = 2,
    S_Docked = 3,
    S_Any = 4
};

// Any other code matches no port.
bool IsOfType(const qcDockPort& port, int code)
{
    if (code < 0 || code >= static_cast<int>(std::size(type_codes))) {
        return false;
    }
    const sTypeCode& type = type_codes[code];
    return (type.m_untyped && port.Type() == 0) || (port.Type() & type.m_mask) != 0;
}

int StatusOf(const qcDockPort& port)
{
    if (port.IsDocked()) {
        return S_Docked;
    }
    return port.IsFree() ? S_Free : S_Busy;
}

bool HasStatus(const qcDockPort& port, int status)
{
    return status == S_Any || (status >= S_Free && status <= S_Docked && StatusOf(port) == status);
}

// A native on the port its first argument names; a bad handle writes
// nothing.
template<void (*operation)(KcArgs& args, qcDockPort& port)>
void WithPort(KcArgs& args, KcScriptTask&)
{
    if (qcDockPort* p_port = QArgObject<qcDockPort>(args, 0)) {
        operation(args, *p_port);
    }
}

void Cast(KcArgs& args, qcDockPort& port)
{
    QReturnObject(args, &port);
}

void Dock(KcArgs& args, KcScriptTask&)
{
    qcDockPort* p_port = QArgObject<qcDockPort>(args, 0);
    qcDockPort* p_other = QArgObject<qcDockPort>(args, 1);
    bool docked = false;
    if (p_port && p_other && p_port->IsFree() && !p_port->IsDocked() && p_other->IsFree() && !p_other->IsDocked()) {
        p_port->Reserve(p_other);
        docked = p_port->Dock();
    }
    QReturnBool(args, docked);
}

// The ids of the sim's ports of the type and status codes, in subsim order.
KcSet<unsigned> Matching(const KcArgs& args)
{
    KcSet<unsigned> ports;
    qiSim* p_sim = QArgObject<qiSim>(args, 0);
    if (!p_sim) {
        return ports;
    }
    const int type = QArgInt(args, 1);
    const int status = QArgInt(args, 2);
    for (KiSim::tSubsimIterator it = p_sim->Subsims(); !it.IsDone(); it.Next()) {
        const qcDockPort* p_port = KObjectCast<qcDockPort>(it.Current());
        if (p_port && IsOfType(*p_port, type) && HasStatus(*p_port, status)) {
            ports.Add(p_port->ID());
        }
    }
    return ports;
}

void Count(KcArgs& args, KcScriptTask&)
{
    args.SetReturnValue(Matching(args).Count());
}

void DockportsOfType(KcArgs& args, KcScriptTask&)
{
    QReturnSet(args, Matching(args));
}

template<bool locked>
void SetLocked(KcArgs&, qcDockPort& port)
{
    port.SetLocked(locked);
}

// Raw type bits, not a type code.
void SetType(KcArgs& args, qcDockPort& port)
{
    port.SetType(static_cast<unsigned>(QArgInt(args, 1)));
}

void Status(KcArgs& args, KcScriptTask&)
{
    const qcDockPort* p_port = QArgObject<qcDockPort>(args, 0);
    args.SetReturnValue(KtQuillValue::FromInt(p_port ? StatusOf(*p_port) : 0));
}

void IsType(KcArgs& args, KcScriptTask&)
{
    const qcDockPort* p_port = QArgObject<qcDockPort>(args, 0);
    QReturnBool(args, p_port && IsOfType(*p_port, QArgInt(args, 1)));
}

const qcNativeTable natives{{"Cast", &WithPort<&Cast>},
                            {"Dock", &Dock},
                            {"Count", &Count},
                            {"DockportsOfType", &DockportsOfType},
                            {"DockportsCompatibleWith", &DockportsOfType},
                            {"Disable", &WithPort<&SetLocked<true>>},
                            {"Enable", &WithPort<&SetLocked<false>>},
                            {"SetType", &WithPort<&SetType>},
                            {"Status", &Status},
                            {"IsType", &IsType}};
}  // namespace
