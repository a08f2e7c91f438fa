#include "CoreTesting.h"

KM_DEFINE_CLASS(qcTestShip, qcShip);

std::string SimTemplate(const std::string& class_name, const std::string& properties)
{
    return KcTemplateFolder::ClassSection(class_name) + "[Properties]\n" + properties;
}
