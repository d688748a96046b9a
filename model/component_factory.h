#pragma once
// Making live components, duplicating managers, copying attributes and data
// sources between managers of one kind, and keeping the contents of linked
// components current.
//
// A text or barcode can take its content from another text or barcode
// through an object data source (DSKIND_OBJECT), whose ObjectStruct names the
// source component and holds the handle of its data-source manager (the
// link). The taking component lists the source in its depended list, the
// source lists the taker in its dependent list. The links never form a cycle
// (see CLabelModel::LinkObjectSources); every walk over them also guards
// against one, so a damaged set of links can never recurse without end.
#include "model/managers.h"

#include <QString>

#include <memory>

namespace pellanor {

// The factories. x and y in mm; scaleX and scaleY the view's pixels per mm;
// resolution the label's dots per mm as a float (the engine gets it
// truncated). Text, barcode and RFID take a content (null: the default
// content); the others ignore it. Contents longer than 2047 characters are
// cut. The caller owns the new manager.
std::unique_ptr<CComponentManager> CreateTextComponent(
    float x, float y, float scaleX, float scaleY, float resolution, const QString* content = nullptr);
std::unique_ptr<CComponentManager> CreateCodebarComponent(
    float x, float y, float scaleX, float scaleY, float resolution, const QString* content = nullptr);
std::unique_ptr<CComponentManager> CreateRfidComponent(
    float x, float y, float scaleX, float scaleY, float resolution, const QString* content = nullptr);
std::unique_ptr<CComponentManager> CreateLineComponent(
    float x, float y, float scaleX, float scaleY, float resolution, const QString* content = nullptr);
std::unique_ptr<CComponentManager> CreateBoxComponent(
    float x, float y, float scaleX, float scaleY, float resolution, const QString* content = nullptr);
std::unique_ptr<CComponentManager> CreateEllipseComponent(
    float x, float y, float scaleX, float scaleY, float resolution, const QString* content = nullptr);
std::unique_ptr<CComponentManager> CreatePictureComponent(
    float x, float y, float scaleX, float scaleY, float resolution, const QString* content = nullptr);

// The default contents of the factories.
inline constexpr char16_t kDefaultTextContent[] = u"样本文本本\n\r";
inline constexpr char16_t kDefaultCodebarContent[] = u"123456789";
inline constexpr char16_t kDefaultRfidContent[] = u"RFID";

// Whether the duplicates below copy RFID components. Label files, the
// clipboard and print jobs never take one (Never); the undo list keeps the
// state of every component it records (Kept).
enum class RfidCopy { Never, Kept };

// A copy without engine component or data-source manager; null for an RFID
// manager (unless rfid is Kept), an unknown kind or null.
std::unique_ptr<CComponentManager> CloneComponentManager(CComponentManager* source, RfidCopy rfid = RfidCopy::Never);
// A live copy for a label, scaled, set to the resolution, with its content
// evaluated and encoded; null for an RFID manager (unless rfid is Kept) or
// null.
std::unique_ptr<CComponentManager> CloneComponentToLabel(
    CComponentManager* source, float scaleX, float scaleY, float resolution, RfidCopy rfid = RfidCopy::Never);
// The copy function of the pair's kind; -1 and nothing copied when the kinds
// differ or either is null; else 0.
int CopyComponentManager(CComponentManager* destination, CComponentManager* source);

// The copy functions: the destination's record becomes a copy of the
// source's (text, box, ellipse, line and RFID pull the source first), the
// data sources are copied when the source has any (text, barcode, RFID), and
// the destination is pushed. The flag has no effect.
void CopyTextManager(CTextManager* destination, CTextManager* source, int flag = 0);
void CopyCodebarManager(CCodebarManager* destination, CCodebarManager* source, int flag = 0);
void CopyRfidManager(CRfidManager* destination, CRfidManager* source, int flag = 0);
void CopyBoxManager(CBoxManager* destination, CBoxManager* source, int flag = 0);
void CopyLineManager(CLineManager* destination, CLineManager* source, int flag = 0);
void CopyPictureManager(CPictureManager* destination, CPictureManager* source, int flag = 0);
// Replaces destination with deep copies of source's records.
void CopyDataSourceList(DataSourceList& destination, const DataSourceList& source);

// Evaluates the component's content (or takes text, cut to 2047 characters),
// hands it to the engine and encodes it; then does the same for every
// component that takes its content from it, directly or through others, each
// once and after every component it takes content from.
void RefreshComponentContent(CComponentManager* manager, const QString* text = nullptr);
// Evaluates every one of managers and every component that takes content
// from them, each once and after the components it takes content from.
void RefreshComponentContents(const std::vector<CComponentManager*>& managers);
// Evaluates the data sources only; the engine is not told.
void UpdateComponentContent(CComponentManager* manager);
// Steps the serial numbers of the component's data sources.
void IncreaseComponentParameters(CComponentManager* manager);
// 1 when m is in obj's depended list, directly or through any depth of
// depended components (or a null entry is met); else 0.
int IsInDependChain(CComponentManager* m, CComponentManager* obj);
// Removes m from the dependent list of every component it takes content from.
void UnlinkFromDepended(CComponentManager* m);
// Removes m from the depended list of every component that takes content
// from it, clears their object sources that name m or link to its
// data-source manager, pushes them and evaluates them again.
void UnlinkDependents(CComponentManager* m);

void SetComponentSelected(CComponentManager* manager, int number);
// True when any data source is other than fixed text.
bool HasVariableData(CComponentManager* manager);
// -1 without a manager, DSKIND_SCREEN for an empty list, else the first kind.
int GetFirstDataSourceKind(CComponentManager* manager);

} // namespace pellanor
