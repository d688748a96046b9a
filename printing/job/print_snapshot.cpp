/*
 * Copies a label for the print thread and carries what printing advanced back into the original.
 * The constructor clones the components and remembers the original's id for each; CaptureState
 * files the advancing sources under those ids and the counters under their connection handles.
 * ApplyState looks both up again in the original, which may have been edited since, and passes
 * over what it no longer finds. Copy and original share their connections, so a counter set
 * through one is seen by both.
 */
#include "printing/job/print_snapshot.h"

#include "model/component_factory.h"
#include "model/label_stream.h"
#include "platform/rowvane/rowvane.h"

#include <algorithm>

namespace pellanor {
namespace {

// The sources printing advances: serial numbers step, keyboard values are typed.
bool AdvancesWhilePrinting(const DataSource& source)
{
    return source.Get<SerialStruct>() != nullptr || source.Get<KeyboardStruct>() != nullptr;
}

// Takes the advancing sources of `from` into `into` where both lists hold the
// same kind at the same place; true when anything changed.
bool TakeAdvancingSources(DataSourceList& into, const DataSourceList& from)
{
    // Sources are matched by position and kind, so one that was replaced by another kind or
    // removed during the job is left as edited. Equal bytes do not count as a change, which spares
    // the original a needless refresh and modified mark.
    bool changed = false;
    for (size_t i = 0; i < into.size() && i < from.size(); ++i) {
        if (!AdvancesWhilePrinting(from[i]) || into[i].Kind() != from[i].Kind())
            continue;
        if (std::ranges::equal(into[i].SubRecordBytes(), from[i].SubRecordBytes()))
            continue;
        into[i] = from[i];
        changed = true;
    }
    return changed;
}

// Overwrites only the counter fields; the record's handle and its other members stay as the
// original has them.
void CopyCounter(DbConnectionRecord& record, const rowvane::RecordCounter& counter)
{
    record.CurRecord = counter.CurRecord;
    record.IncreaseDir = counter.IncreaseDir;
    record.MaxLimit = counter.MaxLimit;
    record.ResetVal = counter.ResetVal;
    record.IncreaseStep = counter.IncreaseStep;
    record.ChangeFreq = counter.ChangeFreq;
    record.ChangeCount = counter.ChangeCount;
    record.AutoReset = counter.AutoReset;
}

} // namespace

PrintLabelSnapshot::PrintLabelSnapshot(const CLabelModel& label) : m_label(std::make_unique<CLabelModel>())
{
    CLabelModel& copy = *m_label;
    copy.SetPageAttrib(label.PageAttrib());
    for (int index = 0; index < kPageImageCount; ++index)
        copy.SetPageImage(static_cast<PageImageIndex>(index), label.PageImages()[static_cast<size_t>(index)]);
    copy.SetPrintSettings(label.PrintSettings());
    copy.SetConnections(label.Connections());
    const float resolution = static_cast<float>(label.DotsPerMm());
    for (CComponentManager* component : label.Components()) {
        auto clone = CloneComponentToLabel(component, 4.0f, 4.0f, resolution);
        if (!clone)
            continue; // RFID components are never printed
        copy.AppendComponent(std::move(clone));
        // Added only together with a clone, so that both lists keep the same index: for components
        // A, RFID, B the copy's index 1 is B, and so is m_originalIds[1].
        m_originalIds.push_back(label.IdOf(component));
    }
    RelinkAndRefresh(copy);
}

PrintLabelSnapshot::~PrintLabelSnapshot()
{
    m_label->DetachConnections(); // they stay the original's
}

LabelDataState PrintLabelSnapshot::CaptureState() const
{
    LabelDataState state;
    for (int index = 0; index < m_label->ComponentCount(); ++index) {
        DataSourceList sources;
        DS_GetTextDataSourceList(m_label->Component(index)->DataSourceHandle(), &sources);
        const bool advances = std::any_of(sources.begin(), sources.end(), AdvancesWhilePrinting);
        // The whole list is kept even if only one source advances, since TakeAdvancingSources
        // compares by position: from {text, serial}, the serial number alone would land at 0 and
        // be skipped against the text.
        if (advances)
            state.sources.emplace_back(m_originalIds.at(static_cast<size_t>(index)), std::move(sources));
    }
    for (const DbConnectionRecord& connection : m_label->Connections()) {
        if (auto shared = rowvane::FindConnection(connection.AdoHandle))
            state.counters.emplace_back(connection.AdoHandle, shared->Counter());
    }
    return state;
}

void PrintLabelSnapshot::ApplyState(
    CLabelModel& original, const LabelDataState& state, const JobLabelWords& words, bool withCounters)
{
    const CLabelModel::ChangeBatch batch(original);
    bool changed = false;
    std::vector<CComponentManager*> touched;
    for (const auto& [id, sources] : state.sources) {
        CComponentManager* component = original.FindComponent(id);
        if (!component)
            continue; // deleted meanwhile
        component->PullDataSourceList();
        if (TakeAdvancingSources(component->GetDataSourceList(), sources)) {
            component->PushDataSourceList();
            touched.push_back(component);
        }
    }
    if (withCounters) {
        // Worked on as a copy of the original's records and set back in one go, only if a captured
        // handle matched.
        std::vector<DbConnectionRecord> records = original.Connections();
        bool moved = false;
        for (DbConnectionRecord& record : records) {
            for (const auto& [handle, counter] : state.counters) {
                auto shared = rowvane::FindConnection(handle);
                if (handle != record.AdoHandle || !shared)
                    continue;
                // The shared connection may stand at another record than the captured one; only
                // then is it moved, counter first, so that UpdateRecord works from the new
                // position.
                if (shared->Counter() != counter) {
                    shared->SetCounter(counter);
                    shared->UpdateRecord();
                }
                CopyCounter(record, counter);
                moved = true;
            }
        }
        if (moved) {
            original.SetConnections(std::move(records));
            changed = true;
        }
    }
    if (!touched.empty() || changed) {
        // Runs after both sources and counters are in place, so the contents are evaluated once
        // from the final data.
        original.RefreshContents();
        changed = true;
    }

    PageAttribBlock page = original.PageAttrib();
    // The page may get another direction than the settings: a captured printDir of 2 with
    // directionCode 0 leaves 2 in the page and 0 in the settings.
    const std::int32_t printDir = state.printDir >= 0 ? state.printDir : words.directionCode;
    if (page.PrintAsPageMode != words.printMode || page.PrintDir != printDir) {
        page.PrintAsPageMode = words.printMode;
        page.PrintDir = printDir;
        original.SetPageAttrib(page);
        changed = true;
    }
    PrintSettingsBlock settings = original.PrintSettings();
    if (settings.printMode != words.printMode || settings.directionCode != words.directionCode
        || settings.compressed != words.compressed || settings.reserved != words.reserved) {
        settings.printMode = words.printMode;
        settings.directionCode = words.directionCode;
        settings.compressed = words.compressed;
        settings.reserved = words.reserved;
        original.SetPrintSettings(settings);
        changed = true;
    }
    // Applying the same state and words again without counters changes nothing and so does not
    // mark the label modified.
    if (changed)
        original.SetModified(1);
}

} // namespace pellanor
