/*
 * Defines the class record of the abstract compiler under KcObject.
 */
#include "engine/script/Compiler.h"

KM_DEFINE_ABSTRACT_CLASS(KiCompiler, KcObject);
