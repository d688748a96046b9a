#pragma once
// Shared helpers of the label model tests: data sources made as the property
// pages make them, contents read back from the engine.
#include "model/label_model.h"

#include <QString>

#include <ostream>

inline void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}

namespace model_test {

pellanor::DataSource ScreenSource(const QString& text);
pellanor::DataSource ObjectSource(const QString& componentName);
pellanor::DataSource DatabaseSource(const QString& alias, const QString& field);
// A source of every kind from 7 to 16, each with something in its sub-record.
pellanor::DataSourceList EveryKindOfSource();

// Replaces the component's sources and hands them to its data-source manager.
void SetSources(pellanor::CComponentManager* m, pellanor::DataSourceList sources);
// The engine's content of a component.
QString Content(pellanor::CComponentManager* m);
// The link of the first object source of a component (0 without one).
std::uint32_t FirstObjectLink(pellanor::CComponentManager* m);

} // namespace model_test
