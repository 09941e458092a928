// The toolkit's own buttons (Yes, No and Cancel of a question, Cancel of the export
// dialog and of the progress dialog) speak the desktop's language: GTK draws their texts
// from its own catalogs, which follow the C library's locale, so the start-up takes the
// locale the environment names. Numbers keep their '.' whatever that locale writes, and
// extensions their plain case whatever its case rules.
//
// The French, Italian and Turkish locales are generated for the test into a private
// folder that LOCPATH names, so nothing on the machine changes.
#include "tests/main/WindowTestSupport.h"
#include "tests/fixtures/GeneratedLocales.h"

#include <dlfcn.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/filedlg.h>
#include <wx/modalhook.h>
#include <wx/progdlg.h>

#include "export/ExportDialog.h"
#include "export/ExportProgressDialog.h"
#include "layers/LayerManager.h"
#include "main/MyFrame.h"
#include "main/WxPrompter.h"

using namespace ombrelix;
using namespace ombrelix::test;

namespace {

// The texts GTK draws inside a window (its labels), asked from GTK itself: a button's
// label as the toolkit keeps it is the toolkit's text, not what shows on the screen.
class GtkTexts {
public:
    GtkTexts()
    {
        forall = reinterpret_cast<ForAll>(dlsym(RTLD_DEFAULT, "gtk_container_forall"));
        containerType = reinterpret_cast<TypeOf>(dlsym(RTLD_DEFAULT, "gtk_container_get_type"));
        labelType = reinterpret_cast<TypeOf>(dlsym(RTLD_DEFAULT, "gtk_label_get_type"));
        isA = reinterpret_cast<IsA>(dlsym(RTLD_DEFAULT, "g_type_check_instance_is_a"));
        text = reinterpret_cast<Text>(dlsym(RTLD_DEFAULT, "gtk_label_get_text"));
    }
    bool Ok() const { return forall && containerType && labelType && isA && text; }

    // Every label's text under the window's widget, in the order GTK holds them.
    std::vector<std::string> Of(wxWindow* window) const
    {
        std::vector<std::string> texts;
        if (Ok() && window)
            Collect(window->GetHandle(), texts);
        return texts;
    }

private:
    using ForAll = void (*)(void*, void (*)(void*, void*), void*);
    using TypeOf = unsigned long (*)();
    using IsA = int (*)(void*, unsigned long);
    using Text = const char* (*)(void*);

    struct Walk {
        const GtkTexts* self;
        std::vector<std::string>* texts;
    };

    void Collect(void* widget, std::vector<std::string>& texts) const
    {
        if (!widget)
            return;
        if (isA(widget, labelType())) {
            if (const char* t = text(widget))
                texts.emplace_back(t);
            return;
        }
        if (isA(widget, containerType())) {
            Walk walk{this, &texts};
            forall(
                widget, [](void* child, void* data) {
                    auto* w = static_cast<Walk*>(data);
                    w->self->Collect(child, *w->texts);
                },
                &walk);
        }
    }

    ForAll forall = nullptr;
    TypeOf containerType = nullptr;
    TypeOf labelType = nullptr;
    IsA isA = nullptr;
    Text text = nullptr;
};

// The texts GTK shows on the buttons of `window` with these ids, in this order; "-"
// where there is no such button.
std::vector<std::string> ButtonTexts(const GtkTexts& gtk, wxWindow* window, std::initializer_list<int> ids)
{
    std::vector<std::string> out;
    for (int id : ids) {
        auto* button = dynamic_cast<wxButton*>(window->FindWindow(id));
        std::string joined = button ? std::string() : "-";
        for (const std::string& t : gtk.Of(button))
            joined += t;
        out.push_back(joined);
    }
    return out;
}

class DesktopLocale : public MainWindowTest {
protected:
    // French, Italian and Turkish, generated once for every test here.
    static void SetUpTestSuite()
    {
        MainWindowTest::SetUpTestSuite();
        locales = new GeneratedLocales({"fr_FR", "it_IT", "tr_TR"});
    }
    static void TearDownTestSuite()
    {
        delete locales;
        locales = nullptr;
    }

    void SetUp() override
    {
        MainWindowTest::SetUp();
        previous = std::filesystem::current_path();
        std::filesystem::current_path(work.path());   // no Language.txt
    }
    void TearDown() override
    {
        std::filesystem::current_path(previous);
        MainWindowTest::TearDown();
        for (const char* var : {"LC_ALL", "LC_MESSAGES", "LC_TIME", "LANGUAGE"})
            unsetenv(var);
        setenv("LANG", "C", 1);
        std::setlocale(LC_ALL, "C");
    }

    static GeneratedLocales* locales;
    TempDir work{"ombrelix-locale-cwd"};
    std::filesystem::path previous;
};

GeneratedLocales* DesktopLocale::locales = nullptr;

}  // namespace

TEST_F(DesktopLocale, TheToolkitsButtonsSpeakTheDesktopsLanguageAndNumbersKeepTheirPoint)
{
    ASSERT_TRUE(locales->Problem().empty()) << locales->Problem();
    GtkTexts gtk;
    ASSERT_TRUE(gtk.Ok()) << "GTK's functions are not found in the program";
    struct Case {
        const char* lang;   // LANG
        const char* time;   // LC_TIME, null for unset
        const char* yes;
        const char* no;
        const char* cancel;
        const char* fps;    // the rate beside the time fields
    } cases[] = {
        {"fr_FR.UTF-8", nullptr, "Oui", "Non", "Annuler", " 25.0 i/s"},
        {"it_IT.UTF-8", nullptr, "S\xC3\xAC", "No", "Annulla", " 25.0 fps"},
        // A category naming a locale the machine lacks does not take the others along.
        {"fr_FR.UTF-8", "xx_XX.UTF-8", "Oui", "Non", "Annuler", " 25.0 i/s"},
        // A locale the machine lacks, and none: the plain texts.
        {"xx_XX.UTF-8", nullptr, "Yes", "No", "Cancel", " 25.0 fps"},
        {"C", nullptr, "Yes", "No", "Cancel", " 25.0 fps"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.lang) + (c.time ? std::string(" LC_TIME=") + c.time : std::string()));
        for (const char* var : {"LC_ALL", "LC_MESSAGES", "LANGUAGE"})
            unsetenv(var);
        setenv("LANG", c.lang, 1);
        if (c.time)
            setenv("LC_TIME", c.time, 1);
        else
            unsetenv("LC_TIME");
        ASSERT_TRUE(App().OnInit());
        MyFrame* frame = App().GetMainFrame();
        ASSERT_NE(frame, nullptr);
        Pump(2);

        // A question with Cancel, as the program asks it.
        std::vector<std::string> question;
        std::function<void()> look = [&] {
            wxDialog* dialog = ModalDialog();
            if (!dialog) {
                wxTheApp->CallAfter(look);
                return;
            }
            question = ButtonTexts(gtk, dialog, {wxID_YES, wxID_NO, wxID_CANCEL});
            dialog->EndModal(wxID_CANCEL);
        };
        wxTheApp->CallAfter(look);
        WxPrompter(frame).Question("Save the changes?", "Confirmation", true);
        EXPECT_EQ(question, (std::vector<std::string>{c.yes, c.no, c.cancel}));

        // The export dialog's Cancel.
        ExportSettings settings;
        settings.sourceKind = 2;
        settings.sourceWidth = settings.width = 64;
        settings.sourceHeight = settings.height = 48;
        settings.SetFrameCount(10);
        {
            ExportDialog dialog(frame, "Export", wxDefaultPosition, settings);
            dialog.Show();
            Pump(1);
            EXPECT_EQ(ButtonTexts(gtk, &dialog, {wxID_CANCEL}), std::vector<std::string>{c.cancel});
            dialog.Hide();
        }

        // The progress dialog's Cancel.
        {
            ExportProgressDialog progress(frame, "Exporting");
            progress.Update(1, 10);
            Pump(1);
            wxWindow* shown = nullptr;
            for (wxWindow* w : wxTopLevelWindows)
                if (dynamic_cast<wxGenericProgressDialog*>(w) && w->IsShown())
                    shown = w;
            ASSERT_NE(shown, nullptr);
            EXPECT_EQ(ButtonTexts(gtk, shown, {wxID_CANCEL}), std::vector<std::string>{c.cancel});
        }

        // Numbers as the program writes and reads them.
        EXPECT_STREQ(std::localeconv()->decimal_point, ".");
        char written[16];
        std::snprintf(written, sizeof written, "%.1f", 2.5);
        EXPECT_STREQ(written, "2.5");
        EXPECT_EQ(std::strtod("2.5", nullptr), 2.5);
        LayerManager* layers = frame->GetLayerManager();
        layers->ShowFps(25.0f);
        EXPECT_EQ(layers->fpsLabel->GetLabel().utf8_string(), c.fps);

        frame->Destroy();
        Pump(2);
    }
}

// In Turkish the lower case of "I" is a dotless "ı" and the upper case of "i" a dotted
// "İ": a file proposed with its extension in capitals still selects that extension's
// filter.
TEST_F(DesktopLocale, AProposedNameInCapitalsSelectsItsFilterInTurkish)
{
    ASSERT_TRUE(locales->Problem().empty()) << locales->Problem();
    LocaleInUse turkish("tr_TR.UTF-8");
    ASSERT_TRUE(turkish.Ok());

    // Notes the filter the file dialog would open with, and answers Cancel unseen.
    struct FilterWatch : wxModalDialogHook {
        FilterWatch() { Register(); }
        ~FilterWatch() override { Unregister(); }
        int Enter(wxDialog* dialog) override
        {
            if (auto* files = dynamic_cast<wxFileDialog*>(dialog))
                filter = files->GetFilterIndex();
            return wxID_CANCEL;
        }
        int filter = -1;
    };
    const std::string wildcard =
        "BMP files (*bmp)|*.bmp|GIF files (*gif)|*.gif|TIFF files (*tif)|*.tif|All files (*.*)|*.*";
    const struct {
        const char* path;
        int filter;
    } cases[] = {{"s.TIF", 2}, {"s.GIF", 1}, {"s.Tif", 2}, {"s.tif", 2}, {"s.BMP", 0}};
    WxPrompter prompter;
    for (const auto& c : cases) {
        FilterWatch watch;
        std::string path = work.file(c.path);
        EXPECT_FALSE(prompter.ChooseFile("Export", wildcard, true, path));
        EXPECT_EQ(watch.filter, c.filter) << c.path;
    }
}
