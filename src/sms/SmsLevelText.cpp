/*
 * Turns the priority and privacy classes of a message into display texts from the resource
 * manager. Each table of resource ids goes, with its size, through one bounds-checked lookup; the
 * list fillers run that lookup row by row, so a row's position equals the index of its id.
 */
#include "sms/SmsLevelText.h"

#include "ResMgr/ResID.h"
#include "ResMgr/ResMgr.h"

#include <iterator>

const LPCTSTR g_strSmsLevelIds[4] = {QVIDS_SMSSET_LEVEL_1, QVIDS_SMSSET_LEVEL_2, QVIDS_SMSSET_LEVEL_3,
                                     QVIDS_SMSSET_LEVEL_4};
const LPCTSTR g_strSmsPrivacyIds[4] = {QVIDS_SMSSET_PRIVACY1, QVIDS_SMSSET_PRIVACY2, QVIDS_SMSSET_PRIVACY3,
                                       QVIDS_SMSSET_PRIVACY4};

CString GetIdText(const LPCTSTR* ids, UINT count, UINT index)
{
    CString text;
    // A null table is refused like an index out of range: with 4 ids, index 3 is looked up and
    // index 4 leaves the text empty.
    if (ids != nullptr && index < count)
        CResMgr::Instance()->GetString(text, ids[index]);
    return text;
}

void FillIdTexts(const LPCTSTR* ids, UINT count, std::vector<CString>& list)
{
    for (UINT i = 0; i < count; ++i)
        list.push_back(GetIdText(ids, count, i));
}

CString GetSmsLevelText(UINT priority)
{
    // Class 1 has no name of its own: it shows as the normal level.
    return GetIdText(g_strSmsLevelIds, std::size(g_strSmsLevelIds), priority == 1 ? 0 : priority);
}

void GetSmsLevelTexts(std::vector<CString>& list)
{
    FillIdTexts(g_strSmsLevelIds, std::size(g_strSmsLevelIds), list);
}

void GetSmsPrivacyTexts(std::vector<CString>& list)
{
    FillIdTexts(g_strSmsPrivacyIds, std::size(g_strSmsPrivacyIds), list);
}
