// Starts the toolkit with the program's application object but without running its
// start-up, so each test drives the start-up itself. Log messages and failed
// toolkit assertions go to stderr (and fail the test) instead of dialog boxes.
#include <gtest/gtest.h>

#include <cstdio>
#include <wx/app.h>
#include <wx/init.h>
#include <wx/log.h>

#include "main/MyApp.h"

namespace {

void ReportAssert(const wxString& file, int line, const wxString& func, const wxString& cond, const wxString& msg)
{
    ADD_FAILURE() << "toolkit assertion: " << file << ":" << line << " " << func << ": " << cond << " " << msg;
}

}  // namespace

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    wxApp::SetInstance(new MyApp);
    if (!wxEntryStart(argc, argv)) {
        std::fprintf(stderr, "the toolkit could not start (no display?)\n");
        return 1;
    }
    delete wxLog::SetActiveTarget(new wxLogStderr);
    wxLog::SetLogLevel(wxLOG_Info);  // start-ups repeated in one process re-add handlers
    wxSetAssertHandler(ReportAssert);
    const int rc = RUN_ALL_TESTS();
    wxTheApp->OnExit();
    wxEntryCleanup();
    return rc;
}
