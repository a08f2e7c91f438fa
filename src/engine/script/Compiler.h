#pragma once

#include "engine/utils/Object.h"

// The Quill compiler's interface. The engine has no compiler: packages arrive
// compiled; the class is registered so that one can be added by name.
class KiCompiler : public KcObject
{
    KM_DECLARE_ABSTRACT_CLASS(KiCompiler);

protected:
    KiCompiler() = default;
};
