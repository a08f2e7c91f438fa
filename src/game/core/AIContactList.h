#pragma once

#include "game/core/ContactList.h"

// The contact list of a ship the AI flies: of each refresh it keeps only
// the nearest identified hostile vessel or station.
class qcAIContactList : public qiContactList
{
public:
    qcAIContactList();

    // The kept contact, or null when the last refresh kept none.
    const qcContact* Target() const override { return m_best_score > 0 ? &m_contact : nullptr; }
    void PreProcess() override;
    void Process(const qcContact& contact) override;
    void PostProcess() override {}

private:
    float m_best_score = 0;
    qcContact m_contact;
};
