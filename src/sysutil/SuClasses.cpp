/*
 * Provides thread helpers for the sysutil classes: a finishing thread, a one-shot callback thread,
 * a timer thread and monitors of folders and registry keys. The monitors share one loop in
 * TSuMonitorThread::Execute. NewSettings builds a new watch under a module-wide lock and then
 * wakes the thread. The thread swaps in the pending watch through TakeNewWatch, waits for changes
 * and raises OnChange once for each change that ChangesToReport counts. The registry monitor
 * watches the store's folder and decides whether a change matters by comparing images of the key.
 */
#include "sysutil/SuClasses.h"

#include "platform/rtl/Files.h"
#include "platform/rtl/SysUtils.h"

#include <algorithm>
#include <chrono>
#include <set>

std::mutex& SuFolderMonitorLock()
{
    // A function-local static is created on first use; C++ makes that initialization thread-safe.
    // It guards the hand-over of newWatch_ between NewSettings and TakeNewWatch.
    static std::mutex lock;
    return lock;
}

std::mutex& SuRegistryMonitorLock()
{
    static std::mutex lock;
    return lock;
}

// ---- TSuThread ----------------------------------------------------------------------------

TSuThread::~TSuThread()
{
    StopAndWait();
}

void TSuThread::Finish()
{
    // The flag is set before Terminate, and OnFinish runs only when it is set.
    finishCalled_.store(true);
    Terminate();
    if (OnFinish) {
        Synchronize([this] { OnFinish(this); });
    }
}

// ---- TSuEventThread -----------------------------------------------------------------------

TSuEventThread::TSuEventThread(TThreadMethod callback, bool synchronized)
    : callback_(std::move(callback)), synchronized_(synchronized)
{
}

TSuEventThread::~TSuEventThread()
{
    StopAndWait();
}

void TSuEventThread::SetCallback(TThreadMethod callback)
{
    std::lock_guard guard(callbackLock_);
    callback_ = std::move(callback);
}

TThreadMethod TSuEventThread::Callback() const
{
    // Returns a copy so the callback can run without the lock while SetCallback replaces it.
    std::lock_guard guard(callbackLock_);
    return callback_;
}

void TSuEventThread::Execute()
{
    // Runs the callback at most once per Execute, and not at all if termination is already set.
    if (!Terminated()) {
        RunCallback();
    }
}

void TSuEventThread::RunCallback(bool whileRunning)
{
    if (Synchronized()) {
        Synchronize([this, whileRunning] {
            // With whileRunning, the state is checked again when the synchronized call runs, since
            // the thread may have been terminated or suspended after it was queued.
            if (whileRunning && (Terminated() || Suspended())) {
                return;
            }
            if (const TThreadMethod callback = Callback()) {
                callback();
            }
        });
    } else if (const TThreadMethod callback = Callback()) {
        callback();
    }
}

// ---- TSuTimerThread -----------------------------------------------------------------------

TSuTimerThread::TSuTimerThread(TThreadMethod callback, bool synchronized, int interval)
    : TSuEventThread(std::move(callback), synchronized), interval_(interval)
{
}

TSuTimerThread::~TSuTimerThread()
{
    // The callback is cleared first so that a tick during shutdown finds nothing to run.
    SetCallback(nullptr);
    StopAndWait();
}

void TSuTimerThread::SetInterval(int value)
{
    // exchange returns the old value, so only a real change interrupts the current wait.
    if (interval_.exchange(value) != value) {
        Wake();
    }
}

void TSuTimerThread::Wake()
{
    event_.SetEvent();
}

void TSuTimerThread::TerminatedSet()
{
    // Ends the current wait so the loop sees termination without waiting for the interval.
    Wake();
}

void TSuTimerThread::Execute()
{
    while (WaitWhileSuspended()) {
        const int interval = Interval();
        // An interval of 0 or below is passed to WaitFor as -1 ms.
        const auto wait = std::chrono::milliseconds(interval > 0 ? interval : -1);
        // The callback fires only on a timeout. A wake from SetInterval or termination starts the
        // wait again with the current interval instead.
        if (event_.WaitFor(wait) == TWaitResult::wrTimeout && !Terminated() && !Suspended()) {
            RunCallback(true);
        }
    }
}

// ---- TSuMonitorThread ---------------------------------------------------------------------

void TSuMonitorThread::TerminatedSet()
{
    wake_.SetEvent();
}

void TSuMonitorThread::Execute()
{
    // Without an open watch the thread ends at once.
    if (!TakeNewWatch()) {
        return;
    }
    std::vector<TFolderChange> changes;
    while (!Terminated()) {
        changes.clear();
        const TFolderWatchWait result = Watch().Wait(wake_, changes);
        if (result == TFolderWatchWait::Failed) {
            return;
        }
        if (result == TFolderWatchWait::Woken) {
            // The event is reset before the pending watch is taken, so a NewSettings call after
            // this point wakes the thread again.
            wake_.ResetEvent();
            if (!Terminated() && !TakeNewWatch()) {
                return;
            }
        }
        // OnChange is raised once for each change counted, and the loop stops if the thread is
        // terminated partway through.
        for (std::size_t count = ChangesToReport(changes); count > 0 && !Terminated(); --count) {
            Synchronize([this] {
                if (OnChange) {
                    OnChange();
                }
            });
        }
    }
}

// ---- TSuFolderMonitorThread ---------------------------------------------------------------

TSuFolderMonitorThread::~TSuFolderMonitorThread()
{
    StopAndWait();
}

void TSuFolderMonitorThread::NewSettings(const std::string& folder, bool watchSubTree, unsigned filter)
{
    {
        std::lock_guard guard(SuFolderMonitorLock());
        // A folder that is empty after trimming means the current folder. Open's result is not
        // checked here; TakeNewWatch reports whether the watch is open.
        const std::string trimmed = Trim(folder);
        newWatch_ = std::make_unique<TFolderWatch>();
        newWatch_->Open(trimmed.empty() ? std::string(".") : trimmed, watchSubTree, filter);
    }
    WakeUp();
}

bool TSuFolderMonitorThread::TakeNewWatch()
{
    std::lock_guard guard(SuFolderMonitorLock());
    if (newWatch_) {
        // With no pending watch, the current one stays in use.
        watch_ = std::move(newWatch_);
    }
    return watch_ && watch_->IsOpen();
}

// ---- TSuRegistryMonitorThread -------------------------------------------------------------

namespace {

// The first part of every path below the key: its direct sub-keys.
std::set<std::string> DirectSubKeys(const TRegistryKeyImage& image)
{
    std::set<std::string> names;
    for (const auto& [path, values] : image.Keys) {
        if (!path.empty()) {
            // For example, "A\\B\\C" contributes "A"; the empty path is the key itself.
            names.insert(path.substr(0, path.find('\\')));
        }
    }
    return names;
}

std::set<std::string> AllSubKeys(const TRegistryKeyImage& image)
{
    std::set<std::string> names;
    for (const auto& [path, values] : image.Keys) {
        // A key's own path and every key above it below the watched one.
        for (std::size_t at = path.find('\\'); at != std::string::npos; at = path.find('\\', at + 1)) {
            // For example, "A\\B\\C" yields "A", "A\\B" and "A\\B\\C".
            names.insert(path.substr(0, at));
        }
        if (!path.empty()) {
            names.insert(path);
        }
    }
    return names;
}

// Values set, changed or deleted in the key (with the subtree: in any key below it) that is
// there before and after; keys added or deleted are name changes.
bool ValuesDiffer(const TRegistryKeyImage& before, const TRegistryKeyImage& after, bool subTree)
{
    for (const auto& [path, values] : after.Keys) {
        // Without the subtree, only the key's own values (the empty path) count.
        if (!subTree && !path.empty()) {
            continue;
        }
        const auto found = before.Keys.find(path);
        // Paths missing on either side are left to the name comparison.
        if (found != before.Keys.end() && found->second != values) {
            return true;
        }
    }
    return false;
}

// "Software\Zentivor" from "\Software\Zentivor\".
std::string KeyPath(const std::string& key)
{
    std::string path = Trim(key);
    while (!path.empty() && path.front() == '\\') {
        path.erase(0, 1);
    }
    while (!path.empty() && path.back() == '\\') {
        path.pop_back();
    }
    return path;
}

}  // namespace

bool SuRegistryKeyChanged(const TRegistryKeyImage& before, const TRegistryKeyImage& after, unsigned filter,
                          bool watchSubTree)
{
    // A key that appears or disappears always counts as a change, whatever the filter. A key
    // absent both times never counts.
    if (before.Exists != after.Exists) {
        return true;
    }
    if (!after.Exists) {
        return false;
    }
    if ((filter & SuRegistryChange::Name) != 0 &&
        (watchSubTree ? AllSubKeys(before) != AllSubKeys(after) : DirectSubKeys(before) != DirectSubKeys(after))) {
        return true;
    }
    return (filter & SuRegistryChange::LastSet) != 0 && ValuesDiffer(before, after, watchSubTree);
}

TSuRegistryMonitorThread::~TSuRegistryMonitorThread()
{
    StopAndWait();
}

void TSuRegistryMonitorThread::NewSettings(HKEY root, const std::string& key, unsigned filter, bool watchSubTree)
{
    {
        std::lock_guard guard(SuRegistryMonitorLock());
        auto watch = std::make_unique<TKeyWatch>();
        watch->Root = root;
        watch->Key = KeyPath(key);
        watch->Filter = filter;
        watch->SubTree = watchSubTree;
        // The store's files are replaced whole on every change: watch the folder for the
        // root's file arriving, changing or going. The folder is made when there is none yet.
        const std::string fileName = RegistryStoreFileName(root);
        // The image is taken only when the folder watch opened. Otherwise Store stays closed, so
        // TakeNewWatch returns false and Execute ends.
        if (!fileName.empty() && ForceRegistryStoreFolder() &&
            watch->Store.Open(RegistryStoreFolder(), false, FolderChange::FileName | FolderChange::LastWrite)) {
            watch->Image = RegistryKeyImage(root, watch->Key);
        }
        newWatch_ = std::move(watch);
    }
    WakeUp();
}

bool TSuRegistryMonitorThread::TakeNewWatch()
{
    std::lock_guard guard(SuRegistryMonitorLock());
    if (newWatch_) {
        watch_ = std::move(newWatch_);
    }
    return watch_ && watch_->Store.IsOpen();
}

std::size_t TSuRegistryMonitorThread::ChangesToReport(const std::vector<TFolderChange>& changes)
{
    // Any change in the store's folder may be the root's file replaced (a rename is reported
    // under the temporary file's name): the key's image tells.
    if (changes.empty()) {
        return 0;
    }
    // The new image replaces the stored one, so the next round compares against this state; each
    // round reports at most one change.
    TRegistryKeyImage image = RegistryKeyImage(watch_->Root, watch_->Key);
    const bool changed = SuRegistryKeyChanged(watch_->Image, image, watch_->Filter, watch_->SubTree);
    watch_->Image = std::move(image);
    return changed ? 1 : 0;
}
