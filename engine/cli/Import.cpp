#include "config/SuitePaths.h"
#include "engine/cli/CCliSession.h"
#include "engine/cli/CProgress.h"
#include "engine/cli/Commands.h"
#include "engine/cli/MailSource.h"
#include "engine/store/BatchImport.h"
#include "maileng/CMailFolderTree.h"
#include "maileng/CMessageMgr.h"

#include <chrono>
#include <cstdio>
#include <memory>
#include <thread>

namespace cli {
namespace {
// Failures are reported one by one up to this many; the summary line counts them all.
constexpr std::uint64_t kReportedFailures = 20;

struct TImportCounts
{
    std::uint64_t imported = 0;
    std::uint64_t failed = 0;
    std::uint64_t bytes = 0;
};

void Fail(TImportCounts& c, CProgress& progress, const std::string& why)
{
    if (c.failed++ < kReportedFailures) {
        progress.Finish();
        PrintError(why);
    }
}
} // namespace

int CmdImport(CCliSession& s, const Args& args)
{
    std::string folderSpec;
    bool filter = false;
    std::vector<std::string> paths;
    bool options = true;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (options && a == "--") {
            options = false;
        } else if (options && a == "--folder") {
            if (i + 1 >= args.size())
                return UsageError("import: --folder needs a NAME");
            folderSpec = args[++i];
        } else if (options && a.rfind("--folder=", 0) == 0) {
            folderSpec = a.substr(9);
        } else if (options && a == "--filter") {
            filter = true;
        } else if (options && a.size() > 1 && a[0] == '-') {
            return UsageError("import: unknown option " + a);
        } else {
            paths.push_back(a);
        }
    }
    if (paths.empty())
        return UsageError(
            "import needs at least one PATH (an mbox file, a maildir folder or a message file)");

    FolderID folder = s.Folders().GetInboxFolderID();
    if (!folderSpec.empty() && !s.ResolveFolder(folderSpec, folder))
        return EX_NOT_FOUND;
    TFolderInfo target;
    if (!s.Folders().GetFolderInfo(folder, target))
        return EX_NOT_FOUND;
    if (target.kind == FK_ROOT || target.kind == FK_OUTBOX) {
        PrintError("mail cannot be imported into " +
                   std::string(target.kind == FK_ROOT ? "the root folder" : "the Outbox"));
        return EX_FAILED;
    }

    // Sources are looked at before anything is stored, so the bar knows its 100 %.
    struct TSource
    {
        std::string path;
        ESourceKind kind;
    };
    std::vector<TSource> sources;
    TImportCounts counts;
    std::uint64_t total = 0;
    std::vector<std::string> unreadable;
    for (const std::string& p : paths) {
        ESourceKind kind{};
        std::uint64_t bytes = 0;
        std::string error;
        if (!ClassifySource(p, kind, bytes, error)) {
            unreadable.push_back(error);
            continue;
        }
        sources.push_back({p, kind});
        total += bytes;
    }

    CProgress progress(total, CProgress::StderrIsTerminal());
    for (const std::string& why : unreadable)
        Fail(counts, progress, why);

    // Without filters the messages go in through the bulk path (many per transaction, parsed in
    // parallel); filing through the rules is per message by nature and needs the engine.
    std::unique_ptr<CBatchImport> batch;
    // Said once for the whole run: each message's error then names the real cause.
    const std::string noSpace = s.Engine().ProfileDiskIsFull() ? " (no space left on the disk)" : "";
    if (!filter && noSpace.empty()) {
        batch = std::make_unique<CBatchImport>();
        std::string why;
        if (batch->Open(SuitePaths::ProfileDataDir(s.Engine().GetProfileName()), folder, why))
            s.Engine().CloseProfile(); // its caches would not see what the batch adds
        else
            batch.reset();
    }
    std::uint64_t queued = 0;
    for (const TSource& src : sources) {
        std::string error;
        const bool read = ReadSource(
            src.path, src.kind,
            [&](TSourceMessage&& m) {
                counts.bytes += m.sourceBytes;
                MessageID id = INVALID_MESSAGE_ID;
                if (m.raw.empty()) {
                    Fail(counts, progress, m.origin + ": empty or unreadable");
                } else if (batch) {
                    batch->Add(std::move(m.raw), m.received, m.unread, std::move(m.origin));
                    ++queued;
                } else if (!s.Messages().AddRawMessageToFolder(m.raw, folder, id, m.received, m.unread)) {
                    Fail(counts, progress, m.origin + ": could not be stored" + noSpace);
                } else {
                    ++counts.imported;
                    if (filter)
                        s.Messages().FileReceivedMessage(folder, id);
                }
                progress.Update(counts.bytes,
                                counts.imported + counts.failed + (batch ? batch->Handled() : 0));
                return true;
            },
            error);
        if (!read)
            Fail(counts, progress, error);
    }
    if (batch) {
        // The bar follows the messages still being stored.
        while (batch->Handled() < queued) {
            progress.Update(counts.bytes, counts.failed + batch->Handled());
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        CBatchImport::TResult r = batch->Finish();
        counts.imported += r.imported;
        for (const std::string& why : r.failures)
            Fail(counts, progress, why);
        // Failures beyond those described are counted all the same.
        counts.failed += r.failed - r.failures.size();
    }
    progress.Finish();
    if (!batch) {
        // What the filters queued (forwards, replies) is finished before the profile closes.
        s.Messages().WaitForWorker();
        s.Pump();
    }
    if (counts.failed > kReportedFailures)
        PrintError(std::to_string(counts.failed - kReportedFailures) + " more failures not shown");
    std::printf("imported %llu, failed %llu\n", static_cast<unsigned long long>(counts.imported),
                static_cast<unsigned long long>(counts.failed));
    return counts.failed == 0 ? EX_OK : EX_FAILED;
}

} // namespace cli
