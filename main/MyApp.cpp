#include "main/MyApp.h"

#include <wx/display.h>
#include <wx/log.h>
#include <wx/image.h>
#include <wx/utils.h>
#include <wx/xrc/xmlres.h>

#include "main/MyFrame.h"
#include "resources/Resources.h"
#include "main/Translations.h"
#include "main/WxPrompter.h"
#include "model/Translatable.h"

using namespace ombrelix;

MyApp::MyApp()
{
    SetPrompter(nullptr);
}

MyApp::~MyApp() = default;

void MyApp::SetPrompter(Prompter* p)
{
    if (p) {
        prompter = p;
        return;
    }
    if (!ownPrompter)
        ownPrompter = std::make_unique<WxPrompter>();
    prompter = ownPrompter.get();
}

bool MyApp::CheckSingleInstance()
{
    // A checker left from an earlier start of this object goes first.
    instanceChecker.reset();
    instanceChecker = std::make_unique<wxSingleInstanceChecker>();
    if (!instanceChecker->Create(wxString::FromUTF8(instanceName(wxGetUserId().utf8_string())))) {
        // Without a lock the test cannot be made; the program runs as it would alone.
        return true;
    }
    if (instanceChecker->IsAnotherRunning()) {
        prompter->Message(_("Another application instance is already running, cannot continue").utf8_string(),
                          "Message");
        instanceChecker.reset();
        return false;
    }
    return true;
}

void MyApp::SetUpLanguage()
{
    // "Language.txt" in the working directory, when it names one of the three languages,
    // overrides the desktop's locale (LC_ALL, LC_MESSAGES, LANG and LANGUAGE); the
    // catalogs themselves come from the program's own folders and the toolkit's.
    language = chooseInterfaceLanguage(readLanguageFile("Language.txt"), localeFromEnvironment());
    // The toolkit's buttons take their texts from GTK's catalogs, which follow the C
    // library's locale.
    UseEnvironmentLocale();
    wxLanguage id = wxLANGUAGE_UNKNOWN;
    switch (language) {
    case InterfaceLanguage::French: id = wxLANGUAGE_FRENCH; break;
    case InterfaceLanguage::English: id = wxLANGUAGE_ENGLISH; break;
    case InterfaceLanguage::Italian: id = wxLANGUAGE_ITALIAN; break;
    default: break;
    }
    // Texts kept in the window-free libraries (layer names, effect labels) are looked up
    // in the same catalog.
    ombrelix::SetTextTranslator([](const char* english) {
        return wxGetTranslation(wxString::FromUTF8(english)).utf8_string();
    });
    // No language asked for: the texts stay English, whatever an earlier start chose.
    if (!LoadMessageCatalogs(id == wxLANGUAGE_UNKNOWN ? wxLANGUAGE_ENGLISH : id)) {
        const wxLanguageInfo* info = id == wxLANGUAGE_UNKNOWN ? nullptr : wxLocale::GetLanguageInfo(id);
        wxLogError(_("Couldn't find/load the 'ombrelix' catalog for locale '%s'."),
                   info ? info->CanonicalName : wxString(_("unknown")));
    }
}

bool MyApp::OnInit()
{
    mainFrame = nullptr;
    if (!CheckSingleInstance())
        return false;

    wxInitAllImageHandlers();
    SetUpLanguage();

    wxXmlResource::Get()->InitAllHandlers();
    InitXmlResource();

    const wxRect display = wxDisplay(0u).GetGeometry();
    const FrameSize size = initialFrameSize(display.width, display.height);
    auto* frame = new MyFrame("Ombrelix", wxSize(size.width, size.height), &locale, prompter);
    if (!frame->IsBuilt()) {
        // The message has been shown; the program ends instead of running half built.
        frame->Destroy();
        instanceChecker.reset();
        return false;
    }
    frame->SetMinSize(wxSize(kMinFrameSize.width, kMinFrameSize.height));
    SetTopWindow(frame);
    mainFrame = frame;
    // From now on the program's questions, and the notice of a long step, belong to the
    // main window: centred on it, above it, and going where it goes.
    if (ownPrompter && prompter == ownPrompter.get())
        ownPrompter->SetParent(frame);

    std::vector<std::string> args;
    for (int i = 0; i < argc; ++i)
        args.push_back(argv[i].utf8_string());
    frame->StartUp(wxString::FromUTF8(startupPath(args)));

    // The answer comes later (the window stays responsive meanwhile); accepting a newer
    // version ends the program at once, without the close handler.
    frame->CheckUpdate([frame](int result) {
        if (result == 0 && !wxTheApp->IsScheduledForDestruction(frame))
            frame->Destroy();
    });
    frame->Refresh();
    frame->Update();
    return true;
}

int MyApp::OnExit()
{
    // The program is ending: another start may run from now on.
    instanceChecker.reset();
    return 0;
}
