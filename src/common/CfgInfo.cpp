/*
 * Holds the one process-wide settings object, built on the first call of Instance().
 */
#include "common/CfgInfo.h"

CCfgInfo::CCfgInfo() = default;

CCfgInfo::~CCfgInfo() = default;

CCfgInfo* CCfgInfo::Instance()
{
    static CCfgInfo instance;
    return &instance;
}
