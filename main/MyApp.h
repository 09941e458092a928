#pragma once
#include <memory>
#include <wx/app.h>
#include <wx/intl.h>
#include <wx/snglinst.h>

#include "main/StartupRules.h"
#include "project/Prompter.h"

class MyFrame;
class WxPrompter;

// The application object: single-instance test, interface language and catalog,
// resource bundle, main window, start-up routine and update check.
class MyApp : public wxApp {
public:
    MyApp();
    ~MyApp() override;

    bool OnInit() override;
    int OnExit() override;

    // Where start-up messages go; null restores the toolkit's dialogs.
    void SetPrompter(ombrelix::Prompter* prompter);

    MyFrame* GetMainFrame() const { return mainFrame; }
    ombrelix::InterfaceLanguage GetLanguage() const { return language; }

private:
    bool CheckSingleInstance();
    void SetUpLanguage();

    wxLocale locale;
    ombrelix::InterfaceLanguage language = ombrelix::InterfaceLanguage::Undetermined;
    std::unique_ptr<wxSingleInstanceChecker> instanceChecker;
    MyFrame* mainFrame = nullptr;
    std::unique_ptr<WxPrompter> ownPrompter;
    ombrelix::Prompter* prompter = nullptr;
};


