#pragma once

#include <initializer_list>

#include "engine/script/Package.h"

// Every package library compiles this frame in: the library's one package,
// reached only through PackageInstance, and the table that registers the
// library's natives in it when the library loads.

// Defined by each library: its package's name as scripts write it.
extern const char q_package_name[] __attribute__((visibility("hidden")));

// The library's package, made on the first call; each call names it after
// the package in lower case, the name imports look it up by.
KcPackage& PackageInstance();

// One native of a library's table.
struct sPackageNative
{
    const char* m_name;
    KcPackage::NativeFunction m_function;
};

// A game function of no arguments and no result, called as a native.
template<void (*function)()>
void QNativeOf(KcArgs&, KcScriptTask&)
{
    function();
}

// Registers a library's natives, in the table's order, while the library
// loads; a library has one.
class qcNativeTable
{
public:
    qcNativeTable(std::initializer_list<sPackageNative> natives);
};
