#pragma once
// A property dialog as the text and barcode dialogs build it around a
// data-source page, for the tests and the screenshots: a working copy of one
// component of a label, the data-source page, a second plain page and the
// post-processing panel.
#include "model/component_factory.h"
#include "model/label_model.h"
#include "properties/data_source_page.h"
#include "properties/more_set_panel.h"
#include "widgets/controls/property_host.h"

#include <memory>

class TestHost : public CPropertyHost {
public:
    // The dialog over a working copy of component (which stays in label).
    TestHost(pellanor::CLabelModel& label, pellanor::CComponentManager* component)
        : copy(pellanor::CloneComponentManager(component))
    {
        page = new CDlgChildDataSource;
        page->SetAdoAccessorList(label.Connections());
        pellanor::ComponentManagerList referable;
        label.FindAllowDepended(component, referable);
        page->SetReferableComponents(referable);
        page->SetOwnerData(copy.get());
        AddPage(QStringLiteral("Data"), page);
        other = new CPropertyPage;
        AddPage(QStringLiteral("Other"), other);
        panel = new CDlgChildMoreSet;
        AttachMorePanel(*this, *page, *panel);
    }

    pellanor::DataSourceList& Sources() { return copy->GetDataSourceList(); }

    std::unique_ptr<pellanor::CComponentManager> copy;
    CDlgChildDataSource* page;
    CPropertyPage* other;
    CDlgChildMoreSet* panel;
    int okCalls = 0;
    bool refuseOk = false;

protected:
    bool OnOK() override
    {
        ++okCalls;
        return !refuseOk;
    }
};
