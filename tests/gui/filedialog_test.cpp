// The file dialog on scratch directory trees, through the real keyboard and mouse handlers:
// its layout against the dialog's coordinates, the lists it reads, the answers it gives, the
// error boxes, the drives' remembered directories and damaged file systems.
#include "gui/filedialog.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "gui/boxes.h"
#include "gui/buttons.h"
#include "gui/combox.h"
#include "gui/desktop.h"
#include "gui/filesys.h"
#include "gui/listbox.h"
#include "gui/msgbox.h"
#include "gui/strlist.h"
#include "gui/textbox.h"
#include "tests/gui/harness.h"
#include "tests/gui/widget_model.h"
#include "tests/support/scratch.h"

namespace {

namespace fs = std::filesystem;
using guitest::ClientToDesktopX;
using guitest::ClientToDesktopY;
using guitest::GuiHarness;
using model::Canvas;

// Keys are given as scan codes rather than characters, so what a letter key types depends on the
// key map the harness loaded. The French test relies on that.
constexpr uint8_t kEnter = 0x1C, kEsc = 0x01, kDown = 0xD0, kShift = 0x2A;

// What the dialog answered.
struct Answer {
    // The type starts at -2 because -1 is what a combo box with nothing selected holds. A value
    // still at -2 means the Ok callback has not run since the last reset.
    int oks = 0, cancels = 0;
    std::string path;
    int type = -2;
    // Records which window was active while the callback ran. Finding the main window here proves
    // that the dialog had already gone before it gave its answer.
    FrameWindow* activeInCallback = nullptr;
};
// The callbacks are plain functions without a context argument, so they report through this
// global. StartHarness clears it, and a test that expects a second answer clears it again itself.
Answer gAnswer;
// Both callbacks read the active window through this pointer, so it must point at the living
// desktop before a dialog can answer.
Desktop* gDesk = nullptr;

// The text is copied into a std::string, so the checks made after the callback do not depend on
// how long the dialog's String lives.
void OnOk(String* path, int type) {
    ++gAnswer.oks;
    gAnswer.path = path->Text();
    gAnswer.type = type;
    gAnswer.activeInCallback = gDesk->ActiveWindow();
}
void OnCancel() {
    ++gAnswer.cancels;
    gAnswer.activeInCallback = gDesk->ActiveWindow();
}
// The player's case: the chosen file does not open, and it says so in a box.
void OnOkThenBox(String* path, int type) {
    // The answer is recorded before the box opens. In the other order the active window noted
    // would be the box, not the one the dialog left behind.
    OnOk(path, type);
    MsgBox(gDesk, "Error", "Unable to open file !", "Ok", nullptr, nullptr, nullptr, nullptr, nullptr);
}

// Walks the window's child list and keeps what dynamic_cast accepts, so classes derived from T
// count too. The result follows the list's order, which the tests of button captions depend on.
template <class T>
std::vector<T*> ChildrenOf(FrameWindow* w) {
    std::vector<T*> out;
    for (ListNode* n = w->children->first; n; n = n->next)
        if (T* t = dynamic_cast<T*>(n->As<Child>())) out.push_back(t);
    return out;
}

// Finds a widget by its type and its first corner. Since the corner is part of the search, a
// widget that moved comes back as null and stops the test in Open.
template <class T>
T* ChildAt(FrameWindow* w, int x1, int y1) {
    for (T* t : ChildrenOf<T>(w))
        if (t->x1 == x1 && t->y1 == y1) return t;
    return nullptr;
}

std::vector<std::string> Items(StrList* list) {
    std::vector<std::string> out;
    for (int i = 0; i < list->Count(); ++i) out.push_back(list->Get(i)->Text());
    return out;
}

// Compares bytes, so capitals come before small letters and a dot before both: ".hidden.mpg",
// "Z.mpg", "a.mpg". The dialog's own order must agree with this, in descending order too.
std::vector<std::string> Sorted(std::vector<std::string> v, bool ascending = true) {
    std::sort(v.begin(), v.end());
    if (!ascending) std::reverse(v.begin(), v.end());
    return v;
}

// A failed ASSERT leaves this helper and not the test that called it. An existing file keeps its
// contents, because O_TRUNC is not given.
void Touch(const std::string& path) {
    const int fd = open(path.c_str(), O_CREAT | O_WRONLY, 0644);
    ASSERT_GE(fd, 0) << path;
    close(fd);
}

// A scratch tree with a home drive, a mounted stick and a stick that is listed but gone:
//   home/films      a.mpg b.mpg Z.mpg c.MPEG d.mpeg notes.txt .hidden.mpg
//                   old/ .cache/ to-old -> old, broken -> nowhere, loop -> loop
//   home/films/old  e.mpg
//   media/usb/clips f.mpg
class FileDialogTest : public ::testing::Test {
protected:
    // The tree comes first because it also sets the drive sources and the current directory, and a
    // dialog takes its first lists from those.
    void SetUp() override {
        MakeTree();
        StartHarness(GuiHarness::Options{});
    }

    void MakeTree() {
        // The dialog's path is compared with plain strings built from this root. Symbolic links in
        // the scratch path are resolved here, since the system reports a current directory with
        // its links resolved.
        root = fs::canonical(dir.Path()).string();
        home = root + "/home";
        films = home + "/films";
        usb = root + "/media/usb";
        // This path is named and put in the mount table, but the directory is not created. That
        // makes it the drive that cannot be read.
        gone = root + "/media/gone";
        fs::create_directories(films + "/old");
        fs::create_directories(films + "/.cache");
        fs::create_directories(usb + "/clips");
        for (const char* f : {"a.mpg", "b.mpg", "Z.mpg", "c.MPEG", "d.mpeg", "notes.txt", ".hidden.mpg"})
            Touch(films + "/" + f);
        Touch(films + "/old/e.mpg");
        Touch(usb + "/clips/f.mpg");
        // The targets are relative and so resolve from the directory holding the link. "to-old"
        // therefore reaches films/old whatever the current directory is.
        fs::create_directory_symlink("old", films + "/to-old");
        fs::create_symlink("nowhere", films + "/broken");
        fs::create_symlink("loop", films + "/loop");
        // Together with the home directory this table gives the drive rows that the tests pick by
        // number: 0 is "/", 1 is home, 2 is the stick and 3 is the one that is gone.
        dir.Write("mounts", "/dev/sda1 / ext4 rw 0 0\n/dev/sdb1 " + usb + " vfat rw 0 0\n/dev/sdc1 " + gone +
                                " vfat rw 0 0\n");
        DriveSources sources;
        sources.mountTable = dir.Path() + "/mounts";
        sources.home = home;
        sources.mediaRoots = {root + "/media"};
        SetDriveSources(sources);
        // Has to follow the making of the tree, as films must exist to be entered. Starting here
        // is what makes a new dialog open on films.
        cwd = std::make_unique<vorn_test::ScopedChdir>(films);
    }

    // May run a second time within a test, as the French one does. The old harness is destroyed
    // before the new one is built, and the window pointers taken from the old one are then dead.
    void StartHarness(const GuiHarness::Options& options) {
        h.reset();
        h = std::make_unique<GuiHarness>(options);
        ASSERT_TRUE(h->ok) << h->error;
        // The clicks on list rows count in fixed steps of 14 pixels. With a font of another height
        // they would land on the wrong rows, so the test stops here instead.
        ASSERT_EQ(h->LineHeight(), 13);
        // The depth outlives a harness, so it is set here and again in TearDown to keep a test
        // from inheriting another's value.
        SetMsgBoxDepth(8);
        gAnswer = Answer{};
        gDesk = h->desktop;
        // Gives the desktop a window to fall back on. Tests recognise a closed dialog by this one
        // becoming active again.
        main = new FrameWindow(0, 0, 640, 480, "Main", h->desktop);
        h->Frame();
    }

    // The life guard is attached to a list inside the dialog, so it is released before the harness
    // takes the windows down. The current directory is put back before the scratch tree is
    // removed.
    void TearDown() override {
        dialogAlive.reset();
        SetMsgBoxDepth(8);
        h.reset();
        cwd.reset();
        ResetDriveSources();
        // With an error code passed in, a failure to change the permissions does not throw out of
        // the clean-up.
        std::error_code ec;
        fs::permissions(root, fs::perms::owner_all, fs::perm_options::add, ec);
    }

    // Opens a dialog and finds its widgets.
    void Open(StrList* names = nullptr, StrList* masks = nullptr, int filter = 0, bool sort = true,
              bool ascending = true, void (*onOk)(String*, int) = OnOk) {
        // Null button texts ask for the defaults, and null names and masks give the single type
        // "All files(*.*)". A dialog that is still open is replaced by the new one.
        FileDialog(h->desktop, "Open a file", nullptr, onOk, nullptr, OnCancel, names, masks, filter, sort, ascending);
        // The dialog is picked up as the active window. If none had opened, this would still be
        // the main window, which the next check catches.
        dialog = h->desktop->ActiveWindow();
        ASSERT_NE(dialog, main);
        ASSERT_NE(dialog, nullptr);
        // The raw dialog pointer dangles once the dialog closes. The guard can still be asked
        // then, and it is what DialogOpen reads.
        dialogAlive = std::make_unique<LifeGuard>(dialog->lifeGuards);
        // Client coordinates grow upwards, so these are lower left corners: the files list runs
        // from 70 up to 240 and its caption sits above it at 242.
        files = ChildAt<ListBox>(dialog, 10, 70);
        directories = ChildAt<ListBox>(dialog, 210, 70);
        drives = ChildAt<ComBox>(dialog, 285, 242);
        types = ChildAt<ComBox>(dialog, 55, 10);
        name = ChildAt<TextBox>(dialog, 55, 40);
        path = ChildAt<Label>(dialog, 10, 263);
        ASSERT_TRUE(files && directories && drives && types && name && path);
        h->Frame();
    }

    int SX(int x) const { return ClientToDesktopX(dialog, x); }
    int SY(int y) const { return ClientToDesktopY(dialog, y); }

    // Rows are 14 pixels from the top inside the list's 3-pixel frame.
    void ClickRow(ListBox* list, int row) { h->Click(SX(list->x1 + 30), SY(list->y2 - 3 - 14 * (row - list->first) - 7)); }
    // The wait before the first click keeps it from pairing with an earlier one, and the short
    // wait between the two makes them a double click. The row must be in view. Row 2 of an
    // unscrolled files list is clicked at y = 240 - 3 - 28 - 7 = 202, the middle of the third row.
    void DoubleClickRow(ListBox* list, int row) {
        h->Tick(200);
        ClickRow(list, row);
        h->Tick(20);
        ClickRow(list, row);
        h->Frame();
    }
    // Looks the row up by the text shown and scrolls to it first, because ClickRow counts from the
    // first visible row and would otherwise click outside the list.
    void DoubleClickDirectory(const std::string& shown) {
        const int row = directories->items->Find(shown.c_str());
        ASSERT_GE(row, 0) << shown;
        directories->EnsureVisible(row);
        h->Frame();
        DoubleClickRow(directories, row);
    }
    // The points lie inside the buttons: x 325 is the middle of 250 to 400, y 44 falls in Ok's 34
    // to 55, and y 20 in ClickCancel falls in Cancel's 10 to 31.
    void ClickOk() { h->Click(SX(325), SY(44)); }
    void ClickCancel() { h->Click(SX(325), SY(20)); }
    void ClickName() { h->Click(SX(140), SY(49)); }
    // Into the name field, End, then Backspace until it is empty.
    void ClearName() {
        ClickName();
        Key(0xCF);
        // The limit of 300 is above the longest name used, 255 bytes, so the loop still ends if
        // Backspace has no effect.
        for (int i = 0; i < 300 && name->text.Length() > 0; ++i) Key(0x0E);
    }
    // Opens the drives' drop-down and picks a row of it.
    void ChooseDrive(int row) {
        h->Click(SX(340), SY(252));
        // The list hangs below the combo box, whose lower edge is at 242, so this converts that
        // edge to desktop coordinates. Row 1 is then clicked at bottom - 3 - 14 - 7, which is 24
        // pixels below it. The row is counted from an unscrolled list.
        const int bottom = dialog->y1 - 1 + dialog->client.orgY + 242;
        h->Click(SX(300), bottom - 3 - 14 * row - 7);
        h->Frame();
    }
    // Sends one character at a time with a frame after it, so that the field has handled a
    // character before the next arrives.
    void Type(const char* text) {
        for (const char* p = text; *p; ++p) {
            const char one[2] = {*p, 0};
            h->TypeText(one);
            h->Frame();
        }
    }
    void Key(uint8_t code) {
        h->TypeKey(code);
        h->Frame(2);
    }

    // The open error box's text, or "" when the active window is not one.
    std::string ErrorShown() {
        // The caption and a single label identify an error box. Anything else gives an empty
        // string, so a comparison with a message fails cleanly when another window is active.
        FrameWindow* w = h->desktop->ActiveWindow();
        if (!w || w->caption != "Error") return "";
        auto labels = ChildrenOf<Label>(w);
        return labels.size() == 1 ? labels[0]->text.Text() : "";
    }
    // Needs an active window, so it is called once ErrorShown has found the box. The captions come
    // in the order of the window's children.
    std::vector<std::string> ErrorButtons() {
        std::vector<std::string> out;
        for (Button* b : ChildrenOf<Button>(h->desktop->ActiveWindow())) out.push_back(b->caption.Text());
        return out;
    }
    // Entering a directory in the dialog changes the current directory of the whole process, so
    // this checks the real move apart from the path label.
    std::string Cwd() const { return fs::current_path().string(); }
    bool DialogOpen() const { return dialogAlive && dialogAlive->Alive(); }

    // Declared first and therefore destroyed last, after the harness and the changed working
    // directory.
    vorn_test::TempDir dir;
    std::unique_ptr<GuiHarness> h;
    std::unique_ptr<vorn_test::ScopedChdir> cwd;
    std::string root, home, films, usb, gone;
    // These pointers own nothing. StartHarness sets the main window and Open refills the others,
    // which are good until that dialog closes.
    FrameWindow* main = nullptr;
    FrameWindow* dialog = nullptr;
    std::unique_ptr<LifeGuard> dialogAlive;
    ListBox* files = nullptr;
    ListBox* directories = nullptr;
    ComBox* drives = nullptr;
    ComBox* types = nullptr;
    TextBox* name = nullptr;
    Label* path = nullptr;
};

TEST_F(FileDialogTest, LaidOutAtTheDialogsCoordinates) {
    Open();
    // The dialog is centred with whole-number division: (639 - 420) / 2 is 109 and (479 - 320) / 2
    // is 79.
    EXPECT_EQ(dialog->x1, (639 - 420) / 2);
    EXPECT_EQ(dialog->y1, (479 - 320) / 2);
    EXPECT_EQ(dialog->width, 420);
    EXPECT_EQ(dialog->height, 320);
    EXPECT_EQ(dialog->caption, "Open a file");

    struct Place {
        const char* what;
        Child* c;
        int x1, y1, x2, y2;
    } places[] = {
        {"path", path, 10, 263, 400, 285},          {"files", files, 10, 70, 200, 240},
        {"directories", directories, 210, 70, 400, 220}, {"drives", drives, 285, 242, 400, 262},
        {"name", name, 55, 40, 230, 59},            {"types", types, 55, 10, 230, 32},
    };
    for (const Place& p : places) {
        SCOPED_TRACE(p.what);
        EXPECT_EQ(p.c->x1, p.x1);
        EXPECT_EQ(p.c->y1, p.y1);
        EXPECT_EQ(p.c->x2, p.x2);
        EXPECT_EQ(p.c->y2, p.y2);
    }

    // Captions, path and buttons as pictures: face, text placed by its alignment in the
    // rectangle inset by 3, buttons raised with their captions centred.
    struct Text {
        int x1, y1, x2, y2;
        std::string text;
        int alignment;
        bool button;
    } texts[] = {
        {10, 242, 190, 260, "Files:", 2, false},        {210, 222, 380, 240, "Directories:", 2, false},
        {210, 242, 280, 260, "Drive:", 2, false},       {10, 40, 50, 60, "Name", 3, false},
        {10, 10, 50, 30, "Type", 3, false},             {10, 263, 400, 285, films, 2, false},
        {250, 34, 400, 55, "Ok", 1, true},              {250, 10, 400, 31, "Cancel", 1, true},
    };
    for (const Text& t : texts) {
        SCOPED_TRACE(t.text);
        // The expected picture is painted on a face-coloured canvas and compared with the screen,
        // so a wrong frame, caption or alignment shows even where the widget's fields are right.
        Canvas c(t.x1, t.y1, t.x2, t.y2, model::kFace);
        if (t.button) c.Raised(t.x1, t.y1, t.x2, t.y2);
        c.InsetText(t.x1, t.y1, t.x2, t.y2, t.text, t.alignment);
        EXPECT_TRUE(model::OnScreen(*h, dialog, c));
    }
    ASSERT_NE(dialog->CancelButton(), nullptr);
    EXPECT_EQ(static_cast<Button*>(dialog->CancelButton())->caption, "Cancel");
    // With no default button, Enter is left to the focused widget. Entering a directory from the
    // keyboard depends on this.
    EXPECT_EQ(dialog->DefaultButton(), nullptr);
}

TEST_F(FileDialogTest, ListsDirectoriesAndMatchingFilesSortedWithTheFirstOfEachSelected) {
    Open();
    // Hidden entries, links to directories and ".." are directories; broken links and loops are
    // files; "*.*" takes every file.
    EXPECT_EQ(Items(directories->items), Sorted({"..", ".cache", "old", "to-old"}));
    EXPECT_EQ(Items(files->items), Sorted({"a.mpg", "b.mpg", "Z.mpg", "c.MPEG", "d.mpeg", "notes.txt", ".hidden.mpg",
                                           "broken", "loop"}));
    EXPECT_EQ(files->selected, 0);
    EXPECT_EQ(directories->selected, 0);
    EXPECT_TRUE(directories->focused);
    // The first name is ".hidden.mpg", since a dot sorts before letters.
    EXPECT_EQ(name->text, Items(files->items)[0].c_str());
    EXPECT_EQ(path->text, films.c_str());
    // The films directory lies below both "/" and the home drive, and the home drive, being the
    // closer of the two, is the one selected.
    EXPECT_EQ(drives->selected, 1);
    EXPECT_EQ(Items(drives->items), (std::vector<std::string>{"/", home, usb, gone}));
    EXPECT_EQ(Items(types->items), (std::vector<std::string>{"All files(*.*)"}));
    EXPECT_EQ(types->selected, 0);
}

TEST_F(FileDialogTest, MasksSplitAtBarsKeepTheirOrderAndSortBothWays) {
    const char* nameTexts[] = {"MPEG", "Text"};
    const char* maskTexts[] = {"*.mpg|*.mpeg", "*.TXT"};
    StrList names(nameTexts, 2), masks(maskTexts, 2);

    Open(&names, &masks, 0, false);
    // Unsorted: every match of the first pattern before any of the second, case-insensitively.
    std::vector<std::string> got = Items(files->items);
    // Must stop the test on a wrong count, because the split after the fourth item would otherwise
    // run past the end of the list.
    ASSERT_EQ(got.size(), 6u);
    const std::vector<std::string> first(got.begin(), got.begin() + 4), second(got.begin() + 4, got.end());
    // Within one pattern the order is whatever the directory gives, so both halves are sorted
    // before comparing. Only the boundary between the patterns is fixed.
    EXPECT_EQ(Sorted(first), Sorted({"a.mpg", "b.mpg", "Z.mpg", ".hidden.mpg"}));
    EXPECT_EQ(Sorted(second), Sorted({"c.MPEG", "d.mpeg"}));

    Open(&names, &masks, 1, true, false);
    EXPECT_EQ(Items(files->items), (std::vector<std::string>{"notes.txt"}));
    EXPECT_EQ(types->selected, 1);
    Open(&names, &masks, 0, true, false);
    // Sorting covers the whole list and not one pattern at a time, so "d.mpeg" and "c.MPEG" now
    // come before the .mpg files.
    EXPECT_EQ(Items(files->items), Sorted({"a.mpg", "b.mpg", "Z.mpg", ".hidden.mpg", "c.MPEG", "d.mpeg"}, false));
    EXPECT_EQ(Items(directories->items), Sorted({"..", ".cache", "old", "to-old"}, false));
    EXPECT_EQ(name->text, "d.mpeg");

    // Another type reloads the files.
    h->Click(SX(140), SY(21));
    // The same reckoning as in ChooseDrive, here for the types combo box with its lower edge at
    // 10. One step of 14 reaches row 1.
    const int bottom = dialog->y1 - 1 + dialog->client.orgY + 10;
    h->Click(SX(100), bottom - 3 - 14 - 7);
    h->Frame();
    EXPECT_EQ(types->selected, 1);
    EXPECT_EQ(Items(files->items), (std::vector<std::string>{"notes.txt"}));
    EXPECT_EQ(name->text, "notes.txt");
    ClickOk();
    EXPECT_EQ(gAnswer.type, 1);
}

TEST_F(FileDialogTest, AFilterOutsideTheMasksSelectsNoType) {
    const char* nameTexts[] = {"MPEG", "Text", "No mask for this one"};
    const char* maskTexts[] = {"*.mpg", "*.txt"};
    StrList names(nameTexts, 3), masks(maskTexts, 2);
    // Two masks allow filters 0 and 1. Filter 2 has a name but no mask, so no type is selected and
    // the files stay empty while the directories are still listed.
    Open(&names, &masks, 2);
    EXPECT_EQ(types->selected, -1);
    EXPECT_TRUE(files->items->Count() == 0);
    EXPECT_GT(directories->items->Count(), 0);

    // Choosing the name without a mask reports it and leaves no type chosen.
    h->Click(SX(140), SY(21));
    const int bottom = dialog->y1 - 1 + dialog->client.orgY + 10;
    // Two rows of 14 make the 28, which reaches the third name.
    h->Click(SX(100), bottom - 3 - 28 - 7);
    h->Frame();
    EXPECT_EQ(ErrorShown(), "Mask file not found !");
    EXPECT_EQ(ErrorButtons(), (std::vector<std::string>{"Ok"}));
    Key(kEnter);
    EXPECT_EQ(h->desktop->ActiveWindow(), dialog);
    h->Frame();
    EXPECT_EQ(types->selected, -1);
    EXPECT_EQ(files->items->Count(), 0);
    EXPECT_GT(directories->items->Count(), 0);
}

TEST_F(FileDialogTest, DoubleClicksEnterDirectoriesAndChooseFiles) {
    Open();
    DoubleClickDirectory("old");
    EXPECT_EQ(Cwd(), films + "/old");
    EXPECT_EQ(path->text, (films + "/old").c_str());
    EXPECT_EQ(Items(directories->items), (std::vector<std::string>{".."}));
    EXPECT_EQ(Items(files->items), (std::vector<std::string>{"e.mpg"}));
    EXPECT_TRUE(directories->focused);

    DoubleClickDirectory("..");
    EXPECT_EQ(Cwd(), films);
    DoubleClickDirectory("to-old");  // through the link; the path is the directory's own
    EXPECT_EQ(path->text, (films + "/old").c_str());

    DoubleClickRow(files, 0);
    EXPECT_EQ(gAnswer.oks, 1);
    EXPECT_EQ(gAnswer.path, films + "/old/e.mpg");
    EXPECT_EQ(gAnswer.type, 0);
    // The dialog closes before it calls back, so the callback already sees the main window as
    // active.
    EXPECT_EQ(gAnswer.activeInCallback, main);
    EXPECT_FALSE(DialogOpen());
    EXPECT_EQ(h->desktop->ActiveWindow(), main);
}

TEST_F(FileDialogTest, KeysMoveThroughTheListsAndEnterActs) {
    Open();
    Key(kDown);  // the directories list has the focus: ".." to ".cache"
    EXPECT_EQ(directories->selected, 1);
    // The second step goes from ".cache" to "old", the row that Enter then opens.
    Key(kDown);
    Key(kEnter);
    EXPECT_EQ(Cwd(), films + "/old");
    EXPECT_EQ(Items(files->items), (std::vector<std::string>{"e.mpg"}));
    // Esc is the cancel button's.
    Key(kEsc);
    EXPECT_EQ(gAnswer.cancels, 1);
    EXPECT_EQ(gAnswer.oks, 0);
    EXPECT_EQ(gAnswer.activeInCallback, main);
    EXPECT_FALSE(DialogOpen());
}

TEST_F(FileDialogTest, AReloadSelectsAndShowsTheFirstItemAgain) {
    // With the nine entries already there this makes 39. The list has room for about eleven rows
    // of 14 pixels, so reaching the last one has to scroll it.
    for (int i = 0; i < 30; ++i) Touch(films + "/more" + std::to_string(i) + ".mpg");
    Open();
    h->Tick(200);
    // The click moves the focus to the files list. Without it End would go to the directories
    // list.
    ClickRow(files, 2);
    Key(0xCF);  // End
    const int last = files->items->Count() - 1;
    ASSERT_EQ(files->selected, last);
    ASSERT_GT(files->first, 0);
    EXPECT_EQ(name->text, Items(files->items).back().c_str());
    ChooseDrive(0);  // choosing the shown drive again is no change
    ChooseDrive(1);
    EXPECT_EQ(files->selected, 0);
    EXPECT_EQ(files->first, 0);
    EXPECT_EQ(name->text, Items(files->items).front().c_str());
    EXPECT_TRUE(directories->focused);
}

TEST_F(FileDialogTest, ClickingAFileFillsTheNameAndOkAnswersWithTheFullName) {
    Open();
    // Sorted, "b.mpg" is row 3 of nine, so it is in view and can be clicked without scrolling.
    const int row = files->items->Find("b.mpg");
    ASSERT_GE(row, 0);
    h->Tick(200);
    ClickRow(files, row);
    EXPECT_EQ(name->text, "b.mpg");
    ClickOk();
    EXPECT_EQ(gAnswer.oks, 1);
    EXPECT_EQ(gAnswer.path, films + "/b.mpg");
}

TEST_F(FileDialogTest, ATypedNameJoinsTheDirectoryWithOneSlashAtTheRootToo) {
    struct Case {
        int drive;
        std::string typed, expected;
    } cases[] = {
        {0, "vmlinuz", "/vmlinuz"},
        {1, "later.mpg", home + "/later.mpg"},
    };
    // On "/" the directory already ends in a slash, so the answer is "/vmlinuz" and not
    // "//vmlinuz". The other name belongs to no file in the tree, which shows that a typed name
    // need not exist.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        gAnswer = Answer{};
        Open();
        ChooseDrive(c.drive);
        ASSERT_EQ(drives->selected, c.drive);
        if (c.drive == 1) DoubleClickDirectory("..");  // the home drive remembered films: go up to its root
        ASSERT_EQ(path->text, c.drive == 0 ? "/" : home.c_str());
        ClearName();
        Type(c.typed.c_str());
        ClickOk();
        EXPECT_EQ(gAnswer.oks, 1);
        EXPECT_EQ(gAnswer.path, c.expected);
    }
}

TEST_F(FileDialogTest, AnEmptyNameOrNoDriveIsReportedAndTheDialogStays) {
    Open();
    ClearName();
    ClickOk();
    EXPECT_EQ(ErrorShown(), "Select a file !");
    EXPECT_EQ(ErrorButtons(), (std::vector<std::string>{"Ok"}));
    Key(kEnter);
    EXPECT_EQ(h->desktop->ActiveWindow(), dialog);

    // A directory that went leaves no drive selected: that is reported before the empty name.
    fs::remove(films + "/old/e.mpg");
    fs::remove(films + "/old");
    DoubleClickDirectory("old");
    EXPECT_EQ(ErrorShown(), "Directory or drive invalide !");
    Key(kEnter);
    EXPECT_EQ(drives->selected, -1);
    EXPECT_EQ(path->text, "");
    EXPECT_EQ(files->items->Count(), 0);
    EXPECT_EQ(directories->items->Count(), 0);
    ClickName();
    Type("x.mpg");
    ClickOk();
    EXPECT_EQ(ErrorShown(), "Select a drive !");
    Key(kEnter);
    EXPECT_EQ(gAnswer.oks, 0);
    EXPECT_TRUE(DialogOpen());

    // Picking the drive again lists where it was.
    ChooseDrive(1);
    EXPECT_EQ(path->text, films.c_str());
    EXPECT_GT(files->items->Count(), 0);
}

TEST_F(FileDialogTest, AGoneDriveOffersRetryAndRetryReadsItAgain) {
    Open();
    ChooseDrive(3);
    EXPECT_EQ(ErrorShown(), "Invalide drive !");
    EXPECT_EQ(ErrorButtons(), (std::vector<std::string>{"Retry", "Cancel"}));
    h->Frame();
    EXPECT_EQ(drives->selected, -1);
    EXPECT_EQ(path->text, "");

    // Cancel leaves it empty.
    Key(kEsc);
    EXPECT_EQ(h->desktop->ActiveWindow(), dialog);
    h->Frame(2);
    EXPECT_EQ(drives->selected, -1);
    EXPECT_EQ(files->items->Count(), 0);

    ChooseDrive(3);
    ASSERT_EQ(ErrorShown(), "Invalide drive !");
    // The directory appears while the box is open, so Retry succeeds only if it really reads the
    // drive again.
    fs::create_directories(gone);
    Touch(gone + "/g.mpg");
    Key(kEnter);  // Retry
    h->Frame(2);
    EXPECT_EQ(drives->selected, 3);
    EXPECT_EQ(path->text, gone.c_str());
    EXPECT_EQ(Items(files->items), (std::vector<std::string>{"g.mpg"}));
}

TEST_F(FileDialogTest, EachDriveComesBackToTheDirectoryLastUsedOnIt) {
    Open();
    ChooseDrive(2);
    EXPECT_EQ(path->text, usb.c_str());
    DoubleClickDirectory("clips");
    EXPECT_EQ(Cwd(), usb + "/clips");
    // The home drive was not chosen before in this test, but it remembers films because the dialog
    // opened there.
    ChooseDrive(1);
    EXPECT_EQ(Cwd(), films);
    DoubleClickDirectory("old");
    ChooseDrive(0);
    EXPECT_EQ(path->text, "/");
    ChooseDrive(2);
    EXPECT_EQ(path->text, (usb + "/clips").c_str());
    ChooseDrive(1);
    EXPECT_EQ(path->text, (films + "/old").c_str());

    // Browsing from "/" into the home tree is the "/" drive's business, not the home drive's.
    ChooseDrive(0);
    // relative_path drops the leading slash, so the loop double-clicks one directory name at a
    // time from "/" down to films.
    for (const fs::path& piece : fs::path(films).relative_path()) DoubleClickDirectory(piece.string());
    EXPECT_EQ(path->text, films.c_str());
    EXPECT_EQ(drives->selected, 0);
    ChooseDrive(1);
    EXPECT_EQ(path->text, (films + "/old").c_str());

    // Going above a drive's root shows the drive that holds the directory.
    ChooseDrive(2);
    // From clips the first ".." stops at the stick's root, which is still on that drive and
    // becomes its remembered place. The second leaves the stick, so "/" takes over, and choosing
    // the stick again later gives its root.
    DoubleClickDirectory("..");
    DoubleClickDirectory("..");
    EXPECT_EQ(path->text, (root + "/media").c_str());
    EXPECT_EQ(drives->selected, 0);
    ChooseDrive(2);
    EXPECT_EQ(path->text, usb.c_str());

    // A later dialog opens on the drive of the current directory, remembering the others.
    Key(kEsc);
    // The new dialog takes its drive from the current directory, so this alone must make it open
    // on the stick.
    ASSERT_EQ(chdir((usb + "/clips").c_str()), 0);
    Open();
    EXPECT_EQ(drives->selected, 2);
    EXPECT_EQ(path->text, (usb + "/clips").c_str());
    ChooseDrive(1);
    EXPECT_EQ(path->text, (films + "/old").c_str());
}

TEST_F(FileDialogTest, AFrenchNameOpensByItsBytesWhenClickedAndWhenTyped) {
    GuiHarness::Options french;
    french.keyMap = "azertfr.map";
    StartHarness(french);
    const std::string real = films + "/\xC3\xA9t\xC3\xA9.mpg";  // "été.mpg" in UTF-8
    Touch(real);
    Touch(films + "/\xFF\xFE.mpg");  // not UTF-8 at all

    Open();
    // One shown character is one byte. The UTF-8 pair C3 A9 gives 3 * 64 + 41 = 233, which is E9.
    const int row = files->items->Find("\xE9t\xE9.mpg");  // as the font shows it
    ASSERT_GE(row, 0);
    // A byte that cannot be decoded shows as a question mark, so FF FE becomes two of them. The
    // shown text alone no longer tells which file it is.
    ASSERT_GE(files->items->Find("??.mpg"), 0);
    DoubleClickRow(files, row);
    EXPECT_EQ(gAnswer.path, real);

    gAnswer = Answer{};
    Open();
    ClearName();
    // é t é . m p g on the French layout: the 2 key, T, the 2 key, Shift+;, the key right of L...
    for (uint8_t code : {0x03, 0x14, 0x03}) Key(code);
    // On this layout the full stop needs Shift, so the key is held down across the next one and
    // released before the letters.
    h->KeyDown(kShift);
    Key(0x33);
    h->KeyUp(kShift);
    for (uint8_t code : {0x27, 0x19, 0x22}) Key(code);
    EXPECT_EQ(name->text, "\xE9t\xE9.mpg");
    ClickOk();
    // The typed name holds E9 bytes, yet the answer must carry the UTF-8 bytes of the file on
    // disk.
    EXPECT_EQ(gAnswer.path, real);

    // Names that show alike keep their own bytes: the unreadable one by clicking it.
    gAnswer = Answer{};
    Open();
    DoubleClickRow(files, files->items->Find("??.mpg"));
    EXPECT_EQ(gAnswer.path, films + "/\xFF\xFE.mpg");
}

TEST_F(FileDialogTest, DamagedTreesGiveErrorsNotCrashes) {
    // A 255-byte name, a directory that goes while shown.
    const std::string longName = std::string(251, 'n') + ".mpg";
    Touch(films + "/" + longName);
    fs::create_directories(films + "/doomed/inner");
    Open();
    ASSERT_GE(files->items->Find(longName.c_str()), 0);
    DoubleClickDirectory("doomed");
    // The dialog stands inside the directory being removed. Its list still shows "inner", so the
    // next double click works on stale entries.
    fs::remove_all(films + "/doomed");
    h->Frame();
    DoubleClickDirectory("inner");
    EXPECT_EQ(ErrorShown(), "Directory or drive invalide !");
    Key(kEnter);
    // The drive comes back at its root, the remembered directory having gone.
    ChooseDrive(1);
    EXPECT_EQ(path->text, home.c_str());
    DoubleClickDirectory("films");
    const int row = files->items->Find(longName.c_str());
    ASSERT_GE(row, 0);
    files->EnsureVisible(row);
    h->Frame();
    DoubleClickRow(files, row);
    EXPECT_EQ(gAnswer.path, films + "/" + longName);
}

// Permission bits do not stop root: these run as an unprivileged user in a child process.
TEST_F(FileDialogTest, UnreadableDirectoriesFailToEnterOrListOnlyTheWayBack) {
    fs::create_directories(films + "/locked");
    fs::create_directories(films + "/blind");
    Touch(films + "/blind/hidden.mpg");
    // The child loses its rights as owner, so the directories above need to be open to others. The
    // walk ends before the system's temporary directory or "/", whose own permissions are left
    // alone.
    for (fs::path p = films; p != "/" && p != fs::temp_directory_path(); p = p.parent_path())
        chmod(p.c_str(), 0755);
    chmod((films + "/locked").c_str(), 0);
    chmod((films + "/blind").c_str(), 0311);  // may be entered, not read
    // The dialog opens before the fork, so the child inherits it with its lists already read under
    // the parent's rights.
    Open();

    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        // The group is given up first, because a process that is no longer root may not change it.
        // Exit code 99 cannot be confused with the fault bits, which add up to 31 at most.
        if (getuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(99);
        // Test failures noted in the child do not reach the parent, so each check sets a bit in
        // the exit code. A result of 6, for example, means that 2 and 4 failed.
        int fault = 0;
        DoubleClickDirectory("locked");
        if (ErrorShown() != "Directory or drive invalide !") fault |= 1;
        Key(kEnter);
        // The failed entry left no drive selected and the lists empty, so the home drive is chosen
        // again before "blind" can be found.
        ChooseDrive(1);
        DoubleClickDirectory("blind");
        if (Cwd() != films + "/blind") fault |= 2;
        if (Items(directories->items) != std::vector<std::string>{".."}) fault |= 4;
        if (files->items->Count() != 0) fault |= 8;
        // The way back is offered although the directory cannot be read, so the user is not stuck
        // there.
        DoubleClickDirectory("..");
        if (Cwd() != films) fault |= 16;
        // Leaves without running destructors, which would otherwise delete the scratch tree that
        // the parent is still using.
        _exit(fault);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    // A child killed by a signal, as in a crash, has no exit code and fails here.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    // The permissions are given back so that the scratch tree can be read and removed.
    chmod((films + "/locked").c_str(), 0755);
    chmod((films + "/blind").c_str(), 0755);
}

TEST_F(FileDialogTest, ALinkLoopIsAFileAndALinkToItsOwnDirectoryGoesNowhereNew) {
    fs::create_directory_symlink(".", films + "/self");
    Open();
    EXPECT_GE(files->items->Find("loop"), 0);
    EXPECT_GE(directories->items->Find("self"), 0);
    // Going through the link repeatedly must not build up a path such as films/self/self, since
    // the path shown is the directory's own.
    for (int i = 0; i < 3; ++i) DoubleClickDirectory("self");
    EXPECT_EQ(path->text, films.c_str());
    // Opening the loop is the player's failure, not the dialog's.
    DoubleClickRow(files, files->items->Find("loop"));
    EXPECT_EQ(gAnswer.path, films + "/loop");
}

TEST_F(FileDialogTest, TheAnswersCallbackMayOpenABoxAndANewDialogReplacesTheOld) {
    Open(nullptr, nullptr, 0, true, true, OnOkThenBox);
    // Nothing is typed, because the name field already holds the first file when the dialog opens.
    ClickOk();
    EXPECT_EQ(gAnswer.oks, 1);
    EXPECT_FALSE(DialogOpen());
    FrameWindow* box = h->desktop->ActiveWindow();
    ASSERT_NE(box, main);
    EXPECT_EQ(box->caption, "Error");
    Key(kEnter);
    EXPECT_EQ(h->desktop->ActiveWindow(), main);

    Open();
    // A guard of the test's own is needed because the next Open replaces the fixture's guard with
    // one for the new dialog.
    LifeGuard first(dialog->lifeGuards);
    Open();
    EXPECT_FALSE(first.Alive());
    // Being replaced is not an answer, so the old dialog goes without calling its cancel callback.
    EXPECT_EQ(gAnswer.cancels, 0);
    ClickCancel();
    EXPECT_EQ(gAnswer.cancels, 1);
    EXPECT_EQ(h->desktop->ActiveWindow(), main);
}

TEST_F(FileDialogTest, OwnButtonTextsReplaceTheDefaults) {
    // Calls FileDialog directly because the Open helper passes null for both button texts.
    FileDialog(h->desktop, "Pick", "Open", OnOk, "Close", OnCancel, nullptr, nullptr, 0, true, true);
    FrameWindow* w = h->desktop->ActiveWindow();
    std::vector<std::string> captions;
    for (Button* b : ChildrenOf<Button>(w)) captions.push_back(b->caption.Text());
    EXPECT_EQ(captions, (std::vector<std::string>{"Open", "Close"}));
}

}  // namespace

namespace {

// A dialog left open when its desktop went is forgotten, not touched, by the next one.
TEST(FileDialogLife, ADialogOfAGoneDesktopIsForgotten) {
    vorn_test::TempDir dir;
    vorn_test::ScopedChdir in(dir.Path());
    Touch(dir.Path() + "/x.mpg");
    {
        // The inner block ends the first harness, and its desktop with it, while the dialog and a
        // box over it are still open.
        GuiHarness first;
        ASSERT_TRUE(first.ok) << first.error;
        FileDialog(first.desktop, "First", nullptr, OnOk, nullptr, OnCancel, nullptr, nullptr, 0, true, true);
        ErrorBox(first.desktop, "Over the dialog", "Ok", nullptr);
        first.Frame();
    }
    GuiHarness second;
    ASSERT_TRUE(second.ok) << second.error;
    // Has to be set before Esc is sent, as the cancel callback asks this desktop for its active
    // window.
    gDesk = second.desktop;
    gAnswer = Answer{};
    FileDialog(second.desktop, "Second", nullptr, OnOk, nullptr, OnCancel, nullptr, nullptr, 0, true, true);
    second.Frame(2);
    FrameWindow* w = second.desktop->ActiveWindow();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->caption, "Second");
    second.TypeKey(kEsc);
    second.Frame(2);
    EXPECT_EQ(gAnswer.cancels, 1);
    // This test makes no main window, so nothing is left to become active once the dialog closes.
    EXPECT_EQ(second.desktop->ActiveWindow(), nullptr);
}

}  // namespace
