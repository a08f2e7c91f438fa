/*
 * Registers a library's natives in one function-local static package, which is made on first use
 * and so exists before the table fills it.
 */
#include "packages/frame/PackageFrame.h"

KcPackage& PackageInstance()
{
    static KcPackage package;
    KcString name(q_package_name);
    name.MakeLowerCase();
    package.SetName(name);
    return package;
}

qcNativeTable::qcNativeTable(std::initializer_list<sPackageNative> natives)
{
    KcPackage& package = PackageInstance();
    for (const sPackageNative& native : natives) {
        package.RegisterNative(native.m_name, native.m_function);
    }
}
