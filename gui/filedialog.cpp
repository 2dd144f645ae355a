// The file-open dialog over the file services of filesys.h: one dialog at a time, its state in
// one record that the widgets' callbacks (plain functions) reach.
#include "gui/filedialog.h"

#include <memory>
#include <string>
#include <vector>

#include "gui/boxes.h"
#include "gui/buttons.h"
#include "gui/combox.h"
#include "gui/desktop.h"
#include "gui/filesys.h"
#include "gui/lifeguard.h"
#include "gui/listbox.h"
#include "gui/msgbox.h"
#include "gui/strlist.h"
#include "gui/textbox.h"
#include "text_images/font.h"

namespace {

struct DialogState {
    FrameWindow* window = nullptr;
    Desktop* handler = nullptr;
    Label* pathLabel = nullptr;
    TextBox* name = nullptr;
    ComBox* drives = nullptr;
    ComBox* types = nullptr;
    ListBox* files = nullptr;
    ListBox* directories = nullptr;
    std::unique_ptr<StrList> masks;  // a copy: the caller's list may go
    Callback<void(String* path, int typeIndex)> onOk;
    Callback<void()> onCancel;
    FrameWindow* previous = nullptr;
    bool sortLists = false;
    bool ascending = true;
    int failedDrive = -1;

    // The current directory and the listed names as the file system knows them; the widgets
    // hold what the font can show.
    std::string path;
    std::vector<std::string> fileNames;
    std::vector<std::string> directoryNames;

    std::unique_ptr<LifeGuard> windowAlive;
    std::unique_ptr<LifeGuard> previousAlive;

    bool Open() const { return window && windowAlive && windowAlive->Alive(); }
    bool PreviousAlive() const { return previous && previousAlive && previousAlive->Alive(); }
};

DialogState g;

StrList* DefaultNames() {
    static StrList names;
    if (names.Count() == 0) names.Add("All files(*.*)");
    return &names;
}

StrList* DefaultMasks() {
    static StrList masks;
    if (masks.Count() == 0) masks.Add("*.*");
    return &masks;
}

std::unique_ptr<StrList> CopyList(StrList* source) {
    auto copy = std::make_unique<StrList>();
    const int n = source->Count();
    for (int i = 0; i < n; ++i)
        if (String* s = source->Get(i)) copy->Add(s->Text());
    return copy;
}

void SetPath(const std::string& path) {
    g.path = path;
    g.pathLabel->text = ShownFromReal(path).c_str();
    g.pathLabel->Redraw();
}

void ClearLists() {
    g.files->items->Clear();
    g.files->selected = -1;
    g.directories->items->Clear();
    g.directories->selected = -1;
    g.fileNames.clear();
    g.directoryNames.clear();
}

void Fill(ListBox* box, std::vector<ShownName>* names, std::vector<std::string>* real) {
    if (g.sortLists) SortNames(names, g.ascending);
    real->reserve(names->size());
    for (ShownName& n : *names) {
        box->items->Add(n.shown.c_str(), static_cast<int>(n.shown.size()));
        real->push_back(std::move(n.real));
    }
    // The box reports the new selection on its next scan (the files list fills the name field).
    if (box->items->Count() > 0) {
        box->selected = 0;
        box->first = box->lastFirst = 0;
    }
    box->Redraw();
}

void OpenError(const char* text) { ErrorBox(g.handler, text, "Ok", nullptr); }

// Directories and files of the current directory, with the current file type.
void ListHere() {
    const int type = g.types->selected;
    const int maskCount = g.masks->Count();
    const char* masks = type >= 0 && type < maskCount ? g.masks->Get(type)->Text() : nullptr;
    DirListing listing;
    if (!ReadDirectory(".", masks, &listing)) {
        // A directory that can be entered but not read still offers the way out.
        listing = DirListing{};
        if (g.path != "/") listing.directories.push_back(ShownName{"..", ".."});
    }
    Fill(g.directories, &listing.directories, &g.directoryNames);
    std::string now;
    if (ReadCurrentDir(&now)) SetPath(now);
    if (type >= maskCount) {
        g.types->selected = -1;
        OpenError("Mask file not found !");
        return;
    }
    Fill(g.files, &listing.files, &g.fileNames);
    g.directories->SetFocus();
}

void RetryDrive() {
    if (!g.Open()) return;
    g.drives->selected = g.failedDrive;  // its next scan reloads
}

// The drives box shows no drive at once, so that choosing the same one again (Retry) is a
// change its scan reports.
void ShowNoDrive() {
    g.drives->selected = -1;
    g.drives->Update();
}

void DriveFailed(int index) {
    ShowNoDrive();
    g.failedDrive = index;
    SetPath("");
    ErrorBox(g.handler, "Invalide drive !", "Retry", RetryDrive, "Cancel");
}

// A drive or a file type was chosen.
void Reload(String*, int) {
    if (!g.Open()) return;
    ClearLists();
    g.files->Redraw();
    g.directories->Redraw();
    const int drive = g.drives->selected;
    if (drive < 0) {
        SetPath("");
        return;
    }
    std::string now;
    if (!SelectDrive(drive) || !ReadCurrentDir(&now)) {
        DriveFailed(drive);
        return;
    }
    SetPath(now);
    ListHere();
}

void ChangeDirectory(String*, int index) {
    if (!g.Open() || index < 0 || index >= static_cast<int>(g.directoryNames.size())) return;
    const std::string target = g.directoryNames[static_cast<size_t>(index)];
    std::string now;
    if (!ChangeDir(target.c_str(), g.drives->selected) || !ReadCurrentDir(&now)) {
        ClearLists();
        g.files->Redraw();
        g.directories->Redraw();
        SetPath("");
        ShowNoDrive();
        OpenError("Directory or drive invalide !");
        return;
    }
    // Leaving a drive's tree (".." above a mount point) shows the drive that holds the new
    // directory, without reloading what is about to be listed anyway.
    if (!DriveHolds(g.drives->selected, now)) {
        const int holder = DriveOfDirectory(now);
        if (holder >= 0) {
            g.drives->selected = holder;
            g.drives->Update();
        }
    }
    SetPath(now);
    ClearLists();
    ListHere();
}

// The name field's file in the file system's bytes: a listed name by its real bytes (the
// selected one first, as names that show alike may differ), a typed one from ISO-8859-1.
std::string RealName() {
    const char* typed = g.name->text.Text();
    const int selected = g.files->selected;
    if (selected >= 0 && selected < static_cast<int>(g.fileNames.size())) {
        String* shown = g.files->items->Get(selected);
        if (shown && *shown == typed) return g.fileNames[static_cast<size_t>(selected)];
    }
    const int listed = g.files->items->Find(typed);
    if (listed >= 0 && listed < static_cast<int>(g.fileNames.size())) return g.fileNames[static_cast<size_t>(listed)];
    return RealFromTyped(typed);
}

// Ends the dialog: the window before it comes back first, then the answer, then the window
// goes. The callback may open another dialog, which takes the state over.
void Finish(bool ok) {
    FrameWindow* window = g.window;
    LifeGuard windowAlive(window->lifeGuards);
    FrameWindow* previous = g.PreviousAlive() ? g.previous : nullptr;
    Callback<void(String*, int)> onOk = g.onOk;
    Callback<void()> onCancel = g.onCancel;
    String* path = nullptr;
    int type = -1;
    if (ok) {
        path = new String(FullFileName(g.path, RealName()).c_str());
        type = g.types->selected;
    }
    g = DialogState{};
    if (previous) previous->Activate();
    if (ok && onOk) onOk(path, type);
    if (!ok && onCancel) onCancel();
    delete path;
    if (windowAlive.Alive()) delete window;
}

void OkPressed() {
    if (!g.Open()) return;
    if (g.drives->selected < 0) {
        OpenError("Select a drive !");
        return;
    }
    if (g.name->text.Length() == 0) {
        OpenError("Select a file !");
        return;
    }
    Finish(true);
}

void CancelPressed() {
    if (g.Open()) Finish(false);
}

void FileSelected(String* item, int) {
    if (!g.Open()) return;
    g.name->text = item ? item->Text() : "";
}

void FileAction(String* item, int) {
    if (!g.Open()) return;
    g.name->text = item ? item->Text() : "";
    OkPressed();
}

}  // namespace

void FileDialog(Desktop* wh, const char* caption, const char* okText, Callback<void(String* path, int typeIndex)> onOk,
                const char* cancelText, Callback<void()> onCancel, StrList* filterNames, StrList* filterMasks,
                int currentFilter, bool sortLists, bool ascending) {
    if (!wh) return;
    FrameWindow* before = wh->ActiveWindow();
    if (g.Open()) {
        // Its widgets would answer into this dialog's state: the old one goes without an answer.
        FrameWindow* old = g.window;
        if (before == old) before = g.PreviousAlive() ? g.previous : nullptr;
        g = DialogState{};
        delete old;
    }
    g = DialogState{};
    g.handler = wh;
    g.onOk = onOk;
    g.onCancel = onCancel;
    g.sortLists = sortLists;
    g.ascending = ascending;
    g.previous = before;
    if (before) g.previousAlive = std::make_unique<LifeGuard>(before->lifeGuards);
    g.masks = CopyList(filterMasks ? filterMasks : DefaultMasks());

    const Surface& d = wh->desktop;
    FrameWindow* w = new FrameWindow((d.maxX + d.minX - 420) / 2, (d.maxY + d.minY - 320) / 2, 420, 320, caption, wh);
    if (!w->Usable()) {
        delete w;
        g = DialogState{};
        return;
    }
    g.window = w;
    g.windowAlive = std::make_unique<LifeGuard>(w->lifeGuards);
    const int lh = CurrentFont.lineHeight;

    g.pathLabel = new Label(10, 263, 400, 285, w, "", 2);
    g.files = new ListBox(10, 70, 200, 240, w, nullptr);
    g.files->onSelect = FileSelected;
    g.files->onAction = FileAction;
    new Label(10, 242, 190, 260, w, "Files:", 2);
    g.directories = new ListBox(210, 70, 400, 220, w, nullptr);
    g.directories->onAction = ChangeDirectory;
    new Label(210, 222, 380, 240, w, "Directories:", 2);

    ReadDrives();
    const int driveCount = DriveCount();
    StrList roots;
    for (int i = 0; i < driveCount; ++i) roots.Add(ShownFromReal(GetDrive(i)->root).c_str());
    g.drives = new ComBox(285, 242, 115, 20, w, &roots, -1);
    g.drives->items->TakeChanged();  // the first reload comes from below, not from its first scan
    g.drives->onSelect = Reload;
    new Label(210, 242, 280, 260, w, "Drive:", 2);

    g.name = new TextBox(55, 40, 230, lh + 46, w, "", false);
    new Label(10, 40, 50, 60, w, "Name", 3);

    StrList* names = filterNames ? filterNames : DefaultNames();
    const int initialType = !filterNames ? 0 : currentFilter >= 0 && currentFilter < g.masks->Count() ? currentFilter : -1;
    g.types = new ComBox(55, 10, 175, 22, w, names, initialType);
    g.types->items->TakeChanged();
    g.types->onSelect = Reload;
    new Label(10, 10, 50, 30, w, "Type", 3);

    (new Button(250, lh + 21, 400, 2 * lh + 29, w, okText ? okText : "Ok", false, false))->onAction = OkPressed;
    (new Button(250, 10, 400, lh + 18, w, cancelText ? cancelText : "Cancel", false, true))->onAction = CancelPressed;

    w->Activate();

    // The drive of the current directory, which it remembers as its own.
    std::string cwd;
    int drive = 0;
    if (ReadCurrentDir(&cwd)) {
        drive = DriveOfDirectory(cwd);
        if (drive >= 0) ChangeDir(".", drive);
        else drive = 0;
    }
    g.drives->selected = drive;
    g.drives->Update();
    Reload(nullptr, drive);
}
