// The handler-choice dialog ("rtkChooseHandler", 20207): the prompt 'Oprn', the capable
// handlers in 'List' by their "uiName" (the first selected at opening), and 'Chkb' to keep the
// choice.
#pragma once
#include "RtkDialog.h"

#include "CHxText.h"

#include <TarvSecurityHandler.h>

#include <string>
#include <vector>

class CRtkChooseHandler : public CTarvRtkDialog {
public:
    explicit CRtkChooseHandler(const std::string& prompt);
    ~CRtkChooseHandler() override;

    void AddHandler(TarvSecurityHandlerRec* handler) { handlers_.push_back(handler); }
    // True only when the dialog ended with OK; then Chosen and Remember hold the answer.
    bool RunModal();
    TarvSecurityHandlerRec* Chosen() const { return chosen_; }
    bool Remember() const { return remember_ != 0; }

    void CreateItems() override;
    bool Validate() override { return true; }
    void Commit() override;
    void DestroyItems() override {}

private:
    CHxText prompt_;
    std::vector<TarvSecurityHandlerRec*> handlers_;
    int16_t remember_ = 0;
    TarvSecurityHandlerRec* chosen_ = nullptr;
};

// What ChooseSecurityHandler runs: the dialog over the capable handlers.
void InstallHandlerChoiceDialog();
