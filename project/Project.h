#pragma once
// One open project file: creation, opening, the undo journal (HISTORY table) with undo
// and redo, saving (the journal applied to the tables in one transaction), Save as, and
// loading into the layer model. Every operation takes one mutex, so the journal, its
// position and the connection are never used by two threads at once.

#include "model/ModelJournal.h"
#include "project/Database.h"
#include "project/FrameCommand.h"
#include "project/JournalRecord.h"
#include "project/ProjectFormat.h"
#include "project/Prompter.h"
#include "project/ReplayModelTarget.h"
#include "project/Tables.h"

#include <cstdint>
#include <ctime>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class LayerBufferSet;

namespace ombrelix {

class VOManager;
class WholeFileCheck;
struct SchemaMismatch;

// What stands between the open project and its file on the disk.
enum class FileTrouble {
    None,
    Missing,      // no file at the project's path any more: deleted or moved away
    Replaced,     // the path names another file than the one open
    NotWritable,  // the file refuses writes (read-only, immutable), so what is saved stays out of it
    WrittenElsewhere,  // another program wrote the file while it was open: nothing more goes into it
};

class Project : public ModelJournal {
public:
    // Creates a new project file at projectPath (which must not exist) holding the
    // schema, the media row and the settings. Failures are reported through the prompter;
    // the object is built all the same (IsConnected() tells whether it has a file).
    Project(Prompter& prompter, int nbFrames, int width, int height, int fileType, float frameRate,
            const ProjectSettings& settings, const std::string& projectPath, const std::string& mediaPath,
            const std::string& title);
    // Opens an existing project file: the settings go into `settings` (fields whose value
    // cannot be read keep theirs). A file that is missing, read-only, empty, not a
    // project or damaged where it is read is reported and BDD_MyException::Erreur is
    // thrown; the file is not changed. The file is only read until it is judged sound as
    // a whole, a check that starts here and runs beside what follows: Load (or
    // RecoverJournal) waits for its verdict and only then writes to the file.
    // A file refused here for what it holds is refused as damaged when the check finds it
    // so: meanwhile `goingOn` is called as during the load (false stops the check, and
    // nothing is said).
    Project(Prompter& prompter, ProjectSettings& settings, const std::string& projectPath,
            const std::function<bool(int percent)>& goingOn = {});
    ~Project() override;
    Project(const Project&) = delete;
    Project& operator=(const Project&) = delete;

    // --- Links --------------------------------------------------------------------------
    // The layer model the window shows (see SaveAs); not owned.
    void SetModel(const VOManager* model);
    void SetCommandSink(FrameCommandSink* sink);
    void SetReplayTarget(ReplayModelTarget* target);

    // --- Facade -------------------------------------------------------------------------
    // Applies the journal up to the undo position, rewrites the settings and empties the
    // journal, all in one transaction; then compacts the file and folds its log into it.
    // True only when the project file alone holds everything. False when anything
    // fails: a failing statement is reported (file unchanged, journal kept); a file that
    // was deleted, replaced or cannot be written is not reported here but left to the
    // caller, who offers another file (LastFileTrouble says which).
    bool Commit(const ProjectSettings& settings);
    // Copies the project to `to` and saves there; the project then works on `to`. The
    // copy is taken from the open connection, so it holds everything also when the file
    // at `from` (the open project's path) was deleted, replaced or cannot be written.
    // When another program wrote the file meanwhile, the connection would carry what it
    // did: the new file is then made from the layer model (SetModel), what the window
    // shows, and the file at `from` is left as the other program left it.
    // When the copy or the save fails, `to` is left as it was, the project stays on its
    // file, and false is returned (reported). After success the original file, when it
    // is still there, no longer holds the unsaved journal, unless it could not be
    // written: see JournalLeftInOriginal.
    bool SaveAs(const ProjectSettings& settings, const std::string& from, const std::string& to);
    // After a Save as that succeeded: why the file the project was saved from could not
    // be emptied of the unsaved changes that went into the new file (a full disk, a file
    // made read-only), in the system's words, or in the user's where another program kept
    // it locked (see ReasonOf). That file keeps them whole, and they come back the next
    // time it is opened. Empty when it keeps its last save only. Nothing is reported: the
    // caller tells the user.
    std::string JournalLeftInOriginal() const;
    // Whether the file at the project's path is still the one open and takes writes.
    FileTrouble CheckFile() const;
    // Why the last Commit failed when it was the file (None otherwise).
    FileTrouble LastFileTrouble() const;
    // Rewrites the settings rows alone (the journal and the tables stay as they are), so
    // that a project recovered after a crash comes back as it was shown. False when the
    // file cannot be written; nothing is reported, not even another program's change.
    bool StoreSettings(const ProjectSettings& settings);
    // Applies a journal that a stopped program left in the file, up to the undo position
    // it had; true when there was nothing to do or it was applied. The file is judged
    // sound first (a damaged one is refused, reported, and false returned; `goingOn` is
    // called meanwhile as during the load). When the journal cannot be applied the file
    // keeps it, the user is told why, and false is returned (the project is not to be
    // opened); only where the same failure would come again at every try (not for a
    // full disk, say) may the user drop the journal instead and open the project as last
    // saved (true).
    bool RecoverJournal(const std::function<bool(int percent)>& goingOn = {});
    void SetVideoPath(const std::string& path);  // throws on failure
    std::string GetVideoPath() const;
    int CountLayers();
    int GetMaxLayerId();
    // Closes the connection (the project is not usable afterwards).
    void Close();
    bool IsConnected() const;

    // --- Journal ------------------------------------------------------------------------
    void NewUndoStep() override;
    void BeginBatch() override;
    void EndBatch() override;
    void MarkPosition() override;
    void TakeBackToMark() override;
    void BeginGesture() override;
    void EndGesture() override;
    void RecordLayerCreated(int id, const std::string& name, int colourRgb, int depth) override;
    void RecordLayerDeleted(int id, int depth) override;
    void RecordMaskCreated(int id, int frame) override;
    void RecordMaskDeleted(int id, int frame, int count, const std::string& vertexText, bool groupedBefore,
                           bool groupedAfter) override;
    void RecordMaskChanged(int id, int frame, int oldCount, const std::string& oldText, int newCount,
                           const std::string& newText, bool groupedBefore, bool groupedAfter) override;
    void RecordInterpolation(int id, int frame, int first, int last, bool created, bool groupedBefore,
                             bool groupedAfter) override;
    void RecordName(int id, const std::string& oldText, const std::string& newText) override;
    void RecordDescription(int id, const std::string& oldText, const std::string& newText) override;
    void RecordUrl(int id, const std::string& oldText, const std::string& newText) override;
    void RecordEffects(int id, const std::string& oldText, const std::string& newText) override;
    void RecordThumbnail(int id, const std::uint8_t* oldRgb, const std::uint8_t* newRgb) override;
    void RecordFlags(int id, bool oldHidden, bool oldLocked, bool newHidden, bool newLocked) override;
    void RecordColour(int id, int oldRgb, int newRgb) override;
    void RecordDepthSwap(int id, int depth, int otherId, int otherDepth) override;

    // While records wait in memory for the file (see JournalHeld), undo and redo first
    // write them; when the file still cannot take them nothing is undone or redone, the
    // user is told, and false is returned.
    bool Undo();
    bool Redo();
    bool CanUndo() const;
    bool CanRedo() const;
    // Replays the row at the cursor; true when a command was sent.
    bool ReplayHistoryRecord(bool redo);
    void DropRedoTail();
    // Empties the journal; a file that refuses is reported (see DropUnsavedChanges).
    void ClearHistory();
    // Drops the edits made since the last save, those waiting in memory included: the
    // journal is emptied, so the file holds its last save alone. False, with nothing
    // dropped and nothing reported, when the file refuses the write (WriteFailure says
    // why): the project is then as it was, unsaved.
    bool DropUnsavedChanges();

    // --- A file that cannot take the journal (a full disk) -------------------------------
    // A record the file refuses is not lost: it waits in memory, with every later record,
    // and goes into the file with the next write that succeeds, at the latest with the
    // save (which fails, saying so, while the file cannot take it). So what the window
    // shows is always what the next save writes. The first refusal is reported, unless
    // the caller took that over (ReportWriteFailures(false)) and asks JournalHeld.
    bool JournalHeld() const;
    // Whether another program changed the file while it was open: nothing more is written
    // into it (the records wait in memory until a Save As into another file).
    bool ChangedElsewhere() const;
    // The same, looking at the file now for a write of another program not yet met by a
    // write of ours (nothing is said to the user).
    bool NoticeChangedElsewhere();
    // Whether that change is the log beside the file taken away under the open project.
    bool LogLeft() const;
    // Another program's lock kept an edit's records out of the file: edits never wait for
    // it (they stay shown, their records wait in memory). Once no gesture is under way,
    // the window waits for the lock instead, saying so in a notice that the user may stop
    // (AwaitHeldRecords): true when the records then went into the file; otherwise the
    // user is told where the edits are kept. LockWaitPending says whether such a wait is
    // due; it is due once per time records start waiting, and no longer once the user
    // stopped a wait for the lock (of a save, say).
    bool LockWaitPending() const;
    bool AwaitHeldRecords();
    // The system's reason of the last journal write that failed (empty when none did).
    std::string WriteFailure() const;
    void ReportWriteFailures(bool on);

    // --- Loading ------------------------------------------------------------------------
    // Called once per layer the loader adds (the window layer inserts its row).
    using LayerLoadedFn = std::function<void(int id)>;
    // Called now and then while the loader reads, with how far it has come (0 to 100):
    // the window answers meanwhile. False stops the load.
    using LoadGoingOnFn = std::function<bool(int percent)>;
    // Turns the file into the layer model (see ProjectLoader.cpp). Returns the number of
    // layers, or -1 when the project cannot be loaded, the user aborts or the load was
    // stopped. A file the whole-file check finds damaged is refused with nothing written
    // to it; once loaded and judged sound, the project takes writes.
    int Load(VOManager* model, LayerBufferSet* buffers, const LayerLoadedFn& onLayer = {},
             const LoadGoingOnFn& goingOn = {});
    // Whether the load asks the user before it takes the edits a journal left in the file
    // (once the file is judged sound, before anything is written). Declined, the load
    // stops with the file as it was, and LeftWorkDeclined tells it.
    void AskAboutLeftWork(bool ask) { askLeftWork_ = ask; }
    bool LeftWorkDeclined() const { return leftWorkDeclined_; }

    // The opened media's own frame count and size replace what the file declares: they
    // bound the frames and coordinates taken from the file.
    void SetMediaGeometry(int frames, int frameWidth, int frameHeight);

    // --- State read by the main window -------------------------------------------------
    int nbFrames = 0;
    float frameRate = 0.0f;
    int width = 0;
    int height = 0;
    int fileType = 0;
    int historyTop() const;
    int historyCursor() const;
    bool saved() const;
    bool versionAtLeast180() const { return versionAtLeast180_; }
    const std::string& storedVersion() const { return storedVersion_; }
    const ProjectSettings& storedSettings() const { return storedSettings_; }
    const std::string& path() const { return path_; }

    // The connection, for tests that simulate a failing disk.
    BDD_Connexion* Connection() { return db_.get(); }

private:
    struct Tables {
        explicit Tables(BDD_Connexion& db) : history(db), video(db), vo(db), vop(db), misc(db) {}
        BDD_HISTORY history;
        BDD_VIDEO video;
        BDD_VO vo;
        BDD_VOP vop;
        BDD_MISC misc;
    };

    // Connects to the file and records which file it is (see CheckFile).
    bool Connect(const std::string& path, BDD_Connexion::Mode mode);
    // Connects again to a file known to be a project, in the write-ahead log's mode.
    bool Reconnect(const std::string& path);
    // The file was only read so far and is judged sound: from now on it is written to.
    // False, reported, when it cannot be.
    bool OpenForWriting();
    // Begins the read that holds the file from before its check to the end of the load
    // (see ReleaseHold), and takes note of the file as it is then. A transaction a stopped
    // program left half written (the engine's own journal beside the file) keeps a
    // read-only connection from reading the file: a connection that may write puts it
    // back first, as any opening of the file would (nothing else is written), once the
    // file it gives is judged sound (see JudgeJournalBeside); should that fail,
    // ErreurConnexion is thrown. Throws what the read meets.
    void HoldFile();
    // Before the engine may put back what that journal holds: the file as it would leave
    // it is judged first, in memory (see JournalTrial). Returns when it is sound; otherwise
    // says why the file is refused (the journal named where the file alone is sound) and
    // throws, the file and every file beside it left as they were.
    void JudgeJournalBeside();
    // Ends that read, once a connection that writes holds the file in its place (or the
    // load is over). False when the file is not as it was when the hold began: another
    // program committed to it (in the log's mode readers do not keep writers out), wrote
    // into it or put another file in its place.
    bool ReleaseHold();
    // The connection's way of waiting for another program's lock: stoppable through
    // lockGoingOn_ and said in the busy notice while the project opens.
    LockWait ProjectLockWait();
    void ShowLockWait(bool waiting);
    // A failure to read or write the file because another program kept it locked: told
    // (unless the wait was stopped, which says nothing); false for other failures.
    bool TellLockFailure(const BDD_MyException::Erreur& failure);
    // The reason of a failure in the user's words where it is another program's lock.
    std::string ReasonOf(const BDD_MyException::Erreur& failure);
    // What makes the file refused before it is read as a project, or null.
    const char* Recognise(SchemaMismatch& mismatch);
    // Waits for the whole-file check (see WholeFileCheck), `goingOn` being called
    // meanwhile with `percent`; true when the file is sound. A verdict against the file
    // is reported (once) and false returned; so is a stop.
    bool AwaitWholeFileCheck(const std::function<bool(int percent)>& goingOn, int percent);
    // Whether the check already found the file damaged or unreadable.
    bool WholeFileRefused() const;
    // Tells why the check refused the file, once.
    void ReportWholeFileVerdict();
    // Lets the file go without folding its log in: a project that is not opened leaves
    // the file as it found it.
    void LeaveFileAsItIs();
    void Report(const std::string& text);
    void ReportFileProblem();
    // The same with the system's reason, and a text of what follows for the user.
    void ReportFileProblem(const std::string& reason, const char* consequence = nullptr);
    // A text of ours with the reason put in place of its "%s".
    std::string WithReason(const char* text, const std::string& reason);
    // The unsaved changes left in the file could not be applied for lack of room: the
    // file keeps them, room must be made.
    void ReportRecoveryNoSpace(const std::string& reason);
    // Whether a program that stopped left commits in the log beside the file at `path`.
    static bool LeftLogBeside(const std::string& path);
    // A journal write failed: the records from then on wait in memory. Said once, when
    // the first record starts waiting; for another program's lock, the window waits for
    // it first (see AwaitHeldRecords).
    void ReportHeldRecords(const BDD_MyException::Erreur& failure);
    // Why nothing more goes into a file another program changed, in the user's words.
    std::string ElsewhereReason();
    // How long a write waits for another program's lock once the project is open.
    enum class Patience {
        None,   // not at all: an edit's records wait in memory instead
        Shown,  // as long as the user lets it, said in a notice that can stop it
    };
    Patience patience_ = Patience::Shown;
    // Sets the patience for a scope and puts the one before back at its end.
    class PatienceScope {
    public:
        PatienceScope(Project& project, Patience patience) : project_(project), before_(project.patience_)
        {
            project_.patience_ = patience;
        }
        ~PatienceScope() { project_.patience_ = before_; }
        PatienceScope(const PatienceScope&) = delete;
        PatienceScope& operator=(const PatienceScope&) = delete;

    private:
        Project& project_;
        Patience before_;
    };
    bool lockWaitPending_ = false;
    // The user stopped a wait of the write under way (or asked for the window's close
    // meanwhile): none of its statements waits again or shows the notice again, whatever
    // phase meets the lock next. Until the user asks for a write anew (AskedAnew: a save,
    // a Save As, an undo or redo, giving up the edits, the media's
    // new path, the window's wait for held records): each of those waits again.
    bool lockWaitStopped_ = false;
    void AskedAnew();
    enum class WaitNotice { None, Busy, Stoppable } lockNotice_ = WaitNotice::None;
    // The journal is empty and nothing waits in memory: what the window shows is what
    // the file holds (after a save), or the unsaved edits are given up.
    void ForgetJournal();
    // Writes the waiting records (after cutting an undone tail the file may still hold),
    // in one transaction; true when none waits any more.
    bool WriteHeldRecords();
    // Inside the caller's transaction.
    void InsertHeldRecords();
    // Before undo or redo: false, reported (nothing was undone, or redone, and why),
    // while waiting records cannot be written.
    bool CanWalkJournal(bool undo);
    // Begins the transaction an undo or redo walks the journal in, holding the whole file
    // (none without a connection); false when the file cannot be held (another program's
    // lock, the wait stopped), the user told that nothing was undone, or redone.
    bool HoldJournalForWalk(bool undo, std::unique_ptr<Transaction>& held);
    // Commits it (the undo position stored); a failure is told.
    void EndWalk(std::unique_ptr<Transaction> held);
    // Says the file is damaged, once.
    void ReportDamaged();
    // Whether the failure is a write refused because another program wrote the file.
    static bool WrittenElsewhere(const BDD_MyException::Erreur& failure);
    // Says, once, that another program changed the file and nothing more goes into it.
    void TellWrittenElsewhere();
    // Tells why records wait in memory (the last write failure).
    void TellHeldRecords();
    // Writes what the layer model shows, as a project file of its own, into `target`
    // (an empty database): schema, media row, settings, layers and key masks.
    void WriteShownModel(BDD_Connexion& target, const ProjectSettings& settings);
    // Tells the user that rows of the file could not be used and were left out.
    void ReportSkippedRecords();
    // Writes one record pair (undo row, redo row) after cutting the redo tail, in one
    // transaction; memory state changes only once it is written.
    void WritePair(RecordPair rows);
    // The pair boundary at or below the cursor where a new record cuts the journal.
    int CutPosition() const;
    // Cuts the journal there (inside the caller's transaction); returns the new top.
    int CutTail();
    // Cuts the undone tail in a transaction of its own; false (nothing reported) when the
    // file refuses.
    bool CutUndoneTail();
    void StorePosition();
    // A save stores the whole journal or nothing: a record the file cannot keep leaves the
    // file, the journal and the unsaved state as they were, and the user is told. The
    // recovery of a journal left in a file skips such records (after saying so) and
    // reports no failure itself.
    // A recovery left open is committed by FinishRecovery (see RecoveryLeftOpen).
    enum class CommitKind { Save, Recovery, RecoveryLeftOpen };
    bool CommitLocked(const ProjectSettings& settings, CommitKind kind = CommitKind::Save);
    // After the commit of a save or a recovery: the journal state goes back to empty,
    // the skipped records are told, the file is compacted and its log folded in.
    bool Committed(bool skipped);
    // A recovery committed into the log whose changes could not go on into the file:
    // the project is sound with its log and is opened; the user is told where the changes
    // are when room is what they lack.
    void RecoveredIntoTheLogOnly();
    // RecoverJournal's work; with `leaveOpen` the transaction that applies the journal
    // stays open (RecoveryLeftOpen) for the load to read the tables through it.
    bool ApplyLeftJournal(const std::function<bool(int percent)>& goingOn, bool leaveOpen);
    // Commits a recovery left open; true when there was none, or when its commit went
    // into the log. A failure of the commit is told as for RecoverJournal (the file keeps
    // its journal) and false returned.
    bool FinishRecovery();
    // Rolls a recovery left open back.
    void DropRecovery();
    // Ends a recovery left open by rolling it back while the layer model keeps what it
    // loaded through it: the file stays at its last save with the journal in it, and the
    // journal's edits are the project's unsaved work (undoable, counted, asked about when
    // the project is closed). False, with nothing done, when there is no such recovery or
    // it had to leave records out (those are applied and told as before).
    bool KeepRecoveryUnsaved();
    // A journal that could not be applied: tells why; where `mayDrop` and the same failure
    // would come back at every try, offers to drop it (true when dropped).
    bool RecoveryFailed(bool mayDrop);
    int LoadLocked(VOManager* model, LayerBufferSet* buffers, const LayerLoadedFn& onLayer,
                   const LoadGoingOnFn& goingOn);
    // Gives a file of the older program the columns the journal's rows will write.
    void AddMissingColumns(const std::vector<HistoryRow>& rows);
    void ApplyRedoRow(const HistoryRow& row, bool& skipped);
    int LastRowType();

    Prompter& prompter_;
    mutable std::recursive_mutex mutex_;
    std::unique_ptr<BDD_Connexion> db_;
    std::unique_ptr<Tables> tables_;
    FrameCommandSink* sink_ = nullptr;
    ReplayModelTarget* replayTarget_ = nullptr;

    std::string path_;
    std::string videoPath_;
    std::string storedVersion_;
    ProjectSettings storedSettings_;
    bool versionAtLeast180_ = true;
    int historyTop_ = 0;
    int historyCursor_ = 0;
    int lastRowType_ = -1;  // type of the row at historyTop_, -1 when unknown
    bool stepPending_ = false;  // a step was opened; its separator goes in with its first record
    int batchDepth_ = 0;  // open batches of records, written as one transaction
    bool batchRecorded_ = false;  // the outermost batch has written, or held, a record
    bool batchOpen_ = false;      // its transaction is open
    bool replaySkipped_ = false;  // the running undo or redo met records it could not use
    // Rows written inside the open batch: should its commit fail, they wait in held_.
    std::vector<HistoryRow> batchRows_;
    // Rows the file could not take, in order, following the rows it holds (ids go on
    // from there). While any waits, nothing is undone (the cursor is at the top).
    std::vector<HistoryRow> held_;
    std::string writeFailure_;
    bool reportWriteFailures_ = true;
    // A journal write failed and none has gone through since: the user was told, or is
    // told once the gesture under way ends.
    bool writeFailing_ = false;
    bool gestureUnderWay_ = false;  // between a press on the canvas and its release
    bool failureToTell_ = false;    // records started waiting during that gesture
    bool saved_ = true;
    // Where the journal stood when the action under way began (see MarkPosition), and
    // the undone actions its first record cut off, kept so that a take-back can put
    // them back.
    struct ActionMark {
        bool set = false;
        bool written = false;   // a record was written since
        int top = 0;
        int cursor = 0;
        bool saved = true;
        bool stepPending = false;
        bool tailKept = false;  // `tail` holds the rows cut above `cut`
        int cut = 0;
        std::vector<HistoryRow> tail;
    } mark_;
    // Forgets the mark and what it kept.
    void DropMark();
    // Empties the journal of a file, with the undo position it kept, in one transaction.
    static void EmptyJournal(BDD_Connexion& db, BDD_HISTORY& history, BDD_MISC& misc);
    // The last journal row of ours the file holds (id 0 when it holds none): what tells
    // our journal from another's in a file another program wrote.
    HistoryRow fileJournalTop_;
    // Takes note of it once a write of the journal went through, from the rows written or
    // (read inside the writing transaction) from the file.
    void NoteJournalTop(const HistoryRow& row) { fileJournalTop_ = row; }
    // In a file another program committed to, the journal rows of ours would be applied
    // over its work at the next opening: they go, with the undo position, once the
    // journal there is found to end with `top`, our last row. True when they went; false
    // when the file holds no journal of ours (nothing is written then). Throws what the
    // write meets.
    static bool RemoveOwnJournal(BDD_Connexion& db, Tables& tables, const HistoryRow& top);
    // The same for the open file, as the unsaved edits are given up; false, with the
    // reason in writeFailure_, when the file could not take it.
    bool GiveUpJournalWrittenOver();
    // Why the last commit failed (set when it failed).
    struct CommitFailure {
        std::string reason;
        bool mayPass = true;
        bool noSpace = false;
        bool stopped = false;  // stopped while it waited for another program's lock
    } commitFailure_;
    // Why the last Connect failed, in the system's words.
    std::string connectFailure_;
    // See JournalLeftInOriginal.
    std::string journalLeftInOriginal_;
    // Save as failed: the user is told, with the reason when one is known.
    void ReportSaveAsFailed(const std::string& reason);
    // The check of the file as a whole, started as it is opened. It lives until the
    // connection is closed: it holds a descriptor of the file (see WholeFileCheck).
    std::unique_ptr<WholeFileCheck> check_;
    bool refusalReported_ = false;  // the file was refused as damaged or unreadable: said once
    // The type of the row with that id (the last row's is cached).
    int RowType(int id);
    // Rows read ahead for the undo or redo under way. A walk steps on ids of one parity
    // (every other row), so it reads those a stretch at a time, each stretch longer than
    // the one before: a small action costs one short read, a bulk one a few long ones.
    struct WalkRows {
        bool active = false;
        int first = 0;     // id of the first row read; the others follow two ids apart
        int count = 0;     // ids covered by the stretch read last
        int stretch = 0;   // ids the next read covers
        std::vector<HistoryRow> rows;   // by (id - first) / 2
        std::vector<bool> present;      // whether the file holds a row of that id
    } walk_;
    class WalkScope;
    // The row of that id for the walk under way (going down for undo, up for redo), or
    // read alone outside a walk; false when the file holds no row of that id. Throws as
    // the table's reads do.
    bool ReadJournalRow(int id, bool redo, HistoryRow& row);
    bool askLeftWork_ = false;
    bool leftWorkDeclined_ = false;
    bool recoveryFailed_ = false;  // a journal left in the file could not be applied
    // The journal of a stopped program applied while the load goes on, not committed
    // until the load has ended (nothing is written to a project that is not opened).
    std::unique_ptr<Transaction> recovery_;
    bool recoverySkipped_ = false;  // records it had to leave out
    // The journal's last row and the file's version as they were before a recovery was
    // applied, for the recovery kept as unsaved work.
    HistoryRow recoveryJournalTop_;
    std::string recoveryVersionBefore_;
    bool recoveryAt180Before_ = false;
    // The file and its log as a recovery's commit found them: a commit that fails half
    // way (a full disk) leaves frames it wrote in the log, and the file, which the engine
    // puts back from its own journal, with a new time. They are put back once the
    // connection is closed (LeaveFileAsItIs).
    struct FoundFile {
        std::string path;
        bool exists = false;
        long long size = 0;
        struct timespec modified {};
    };
    std::vector<FoundFile> foundBeforeCommit_;
    void NoteFilesBeforeCommit();
    void PutBackFilesAfterFailedCommit();
    // Whether there was no log beside the file when it was opened: a file in the log's
    // mode gets an empty one as soon as it is read, which is removed again when the
    // project lets the file go unopened (see DropEmptyLog).
    bool noLogAtOpening_ = false;
    void DropLogMadeByReading();
    // A project refused as it opens lets its file go as it found it.
    void LetGoUnopened();
    // The read-only connection whose read holds the file from before its check to the
    // end of the load, once a connection that writes has taken its place (see HoldFile).
    std::unique_ptr<BDD_Connexion> reader_;
    // The file as the hold found it.
    long long heldVersion_ = -1;
    ForeignWriteWatch::FileMark heldFile_;
    // While the project opens: whether a wait for another program's lock goes on (unset:
    // until the wait's limit), and what the busy notice says when no wait is under way.
    std::function<bool()> lockGoingOn_;
    bool opening_ = false;
    std::string noticeText_;
    // The file connected to: its path and its identity on the disk when it was opened.
    std::string filePath_;
    unsigned long long fileDevice_ = 0, fileInode_ = 0;
    FileTrouble fileTrouble_ = FileTrouble::None;
    // The media row as the file gave it (or as it was created), with the path set since.
    VideoRow videoRow_;
    const VOManager* shownModel_ = nullptr;
    bool elsewhereTold_ = false;  // the user was told that another program changed the file
};

}
