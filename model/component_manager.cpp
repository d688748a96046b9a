/*
 * Carries out what the managers share: the destructor releases the two library objects and empties
 * the lists, and the other methods pass data sources, content, moves and printer commands between
 * the manager and those libraries through its two handles.
 */
#include "model/component_manager.h"

#include "platform/feedwel/feedwel.h"

namespace pellanor {

CComponentManager::~CComponentManager()
{
    // Both libraries ignore handle 0.
    DS_ReleaseDataSourceManager(m_dataSource);
    elemiq::QVZ_ReleaseComponent(m_component);
    ClearDataSourceList();
    m_dependentList.clear();
    m_dependedList.clear();
}

int CComponentManager::PushDataSourceList()
{
    return DS_SetDataSourceList(m_dataSource, GetDataSourceList());
}

void CComponentManager::PullDataSourceList()
{
    ClearDataSourceList();
    DS_GetTextDataSourceList(m_dataSource, &m_dataSources);
}

void CComponentManager::GetContent(QString& out) const
{
    if (auto content = elemiq::QVZ_GetContent(m_component))
        out = *content;
}

void CComponentManager::MoveFinish()
{
    // The move ends first, so that PullAttrib fetches the record as it stands afterwards.
    elemiq::QVZ_MoveFinish(m_component);
    PullAttrib();
}

std::optional<std::string> CComponentManager::GeneratePrintInstruct(
    int mode, const QString& content, float x, float y, int rotation) const
{
    std::string command;
    // The engine reports success as 0; with any other result the text is dropped, so a caller
    // never gets partial commands.
    if (elemiq::QVZ_GeneratePrintInstruct(m_component, &command, mode, content, x, y, rotation) != 0)
        return std::nullopt;
    return command;
}

} // namespace pellanor

pellanor::ComponentManagerImpl* CreateComponentManager()
{
    return new pellanor::ComponentAssemble;
}

void DestroyComponentManager(pellanor::ComponentManagerImpl* object)
{
    delete object;
}
