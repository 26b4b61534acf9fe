// A module page inside a stand-in main window (a dialog with an IDD of its own), placed as
// the main window places its pages.
//
//     nkdm_test::OpenHostedPage(m_host, m_page);    // ASSERT failures end the caller's step
//     nkdm_test::CloseHostedPage(m_host, m_page);
#pragma once

#include <gtest/gtest.h>

#include <ui/testing.h>
#include <ui/ui.h>

#include <memory>

namespace nkdm_test {

template <class Host, class Page>
void OpenHostedPage(std::unique_ptr<Host>& host, std::unique_ptr<Page>& page)
{
    host = std::make_unique<Host>();
    ASSERT_TRUE(host->Create(Host::IDD, nullptr));
    host->ShowWindow(SW_SHOW);
    page = std::make_unique<Page>(host.get());
    ASSERT_TRUE(page->Create(Page::IDD, host.get()));
    page->SetWindowPos(nullptr, 3, 3, 564, 411, SWP_NOZORDER);
    page->ShowWindow(SW_SHOW);
    ui::testing::Pump();
}

template <class Host, class Page>
void CloseHostedPage(std::unique_ptr<Host>& host, std::unique_ptr<Page>& page)
{
    if (page && page->GetSafeHwnd())
        page->DestroyWindow();
    page.reset();
    if (host && host->GetSafeHwnd())
        host->DestroyWindow();
    host.reset();
    ui::testing::Pump();
}

}  // namespace nkdm_test
