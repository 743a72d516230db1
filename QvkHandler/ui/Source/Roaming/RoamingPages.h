// What the roaming login pages share: the server's presentation data of the login in
// progress, the user name a previous plain login used, the server image, links that open in
// the browser only for web addresses, and the list of recent server addresses.
#pragma once
#include "RoamingSteps.h"
#include "WorkflowPageKit.h"

#include <osutil/SecretBytes.h>

#include <functional>
#include <string>

class CRtkIconDrawer;

// A copy of the exchange's "RC_AuthExtraInfo"; empty without one.
RC::AuthExtraInfo ExtraInfoOf(HxUtil::Workflow& workflow);
// Whether the exchange holds "RC_AuthExtraInfo".
bool HasExtraInfo(HxUtil::Workflow& workflow);
// Calls give with the secret as a text, which is wiped when the call is over.
void GiveSecret(const osutil::SecretBytes& secret,
                const std::function<void(const HxUtil::CText&)>& give);
// The principal of the exchange's previous login when its mechanism is exactly "PLAIN".
std::string KnownPlainUser(HxUtil::Workflow& workflow);
// The server's PNG image when it decodes, else the built-in picture.
void ShowServerImage(CRtkIconDrawer& drawer, const RC::AuthExtraInfo& info);
// An http, https or ftp address with a host.
bool OpensAsLink(const std::string& url);
// Gives a page's header or footer group the toolkit's band look (pane style 18).
void StyleBand(TarvRtkItem group);
// Opens the address in the browser when it is a link and the host has a browser.
void OpenLink(const std::string& url);
// The address first among the recent server addresses, without user information.
void RecordRecentServerURL(const std::string& url);

WorkflowPagePtr MakeServerURLPage(HxUtil::Workflow& w, std::unique_ptr<RC::GetNewServerURLStep> s);
WorkflowPagePtr MakeRCFinishPage(HxUtil::Workflow& w, std::unique_ptr<RC::FinishCredentialDiscoveryStep> s);
WorkflowPagePtr MakePlainAuthPage(HxUtil::Workflow& w, std::unique_ptr<HxAuth::PlainAuthWorkflowStep> s);
WorkflowPagePtr MakeQnAPage(HxUtil::Workflow& w, std::unique_ptr<HxAuth::QnAWorkflowStep> s);
WorkflowPagePtr MakeEnrollChoicePage(HxUtil::Workflow& w,
                                     std::unique_ptr<HxAuth::QnAEnrollChoiceWorkflowStep> s);
WorkflowPagePtr MakeArcotIDPage(HxUtil::Workflow& w, std::unique_ptr<HxAuth::ArcotIDWorkflowStep> s);
