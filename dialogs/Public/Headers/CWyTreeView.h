// The tree view wrapper: a host tree whose nodes are host numbers.  The plug-in gives the host
// a label procedure and a node-chosen procedure with one client data word (entries 34, 42 and
// 88); they stay installed for the view's life, so the client data must outlive the view.
// Every tree operation forwards to its tree entry with the view first; an unbound tree calls
// nothing and answers zero, except treeProc20.
#pragma once
#include "CWyViews.h"

#include <TarvViewClassesHFT.h>

class CWyTreeViewClass : public CWyBaseView {
public:
    CWyTreeViewClass();
    ~CWyTreeViewClass() override;

    // The base slot of viewProc16 calls tree entry 15 (treeProc15).
    int32_t viewProc16(int32_t value = 0) override;
    int32_t treeProc15(int32_t value = 0);

    // Tree operations, in slot order; each calls the tree entry of its number.
    virtual int32_t treeProc0(int32_t value = 0); // the root node
    virtual int32_t treeProc1(int32_t value = 0);
    virtual int32_t treeProc2(int32_t value = 0);
    virtual int32_t treeProc3(int32_t value = 0);
    virtual int32_t treeProc4(int32_t value = 0);
    virtual int32_t treeProc5(int32_t value = 0);
    virtual int32_t treeProc6(int32_t value = 0);
    virtual int32_t treeProc7(int32_t value = 0);
    virtual int32_t treeProc8(int32_t where, int32_t parent); // a new last child of parent
    virtual int32_t treeProc9(int32_t value = 0);
    virtual int32_t treeProc10(int32_t relation,
                               int32_t node); // first child (0), next sibling (1), parent (2)
    virtual int32_t treeProc11(int32_t value = 0);
    virtual int32_t treeProc12(int32_t value = 0);
    virtual int32_t treeProc13(int32_t value = 0);
    virtual int32_t treeProc14(int32_t value = 0);
    virtual int32_t treeProc16(); // the first selected node
    virtual int32_t treeProc17(); // the number of selected nodes
    virtual int32_t treeProc18(int32_t value = 0);
    virtual int32_t treeProc19(int32_t value = 0);
    virtual intptr_t treeProc20(int32_t value = 0); // unbound: the address of an all-zero word
    virtual int32_t treeProc21(int32_t value = 0);
    virtual int32_t treeProc22(int32_t node); // removes the node
    virtual int32_t treeProc23(int32_t node, int32_t expand,
                               int32_t reserved); // expands (1) or collapses (0)
    virtual int32_t treeProc24(int32_t value = 0);
    virtual int32_t treeProc25(int32_t value = 0);
    virtual int32_t treeProc26(int32_t node, int32_t select); // selects (1) or deselects (0)
    virtual int32_t treeProc27(int32_t value = 0);
    virtual int32_t treeProc28(int32_t value = 0);
    virtual int32_t treeProc29(int32_t value = 0);
    virtual int32_t treeProc30(int32_t value = 0);
    virtual int32_t treeProc32(int32_t value = 0);
    virtual int32_t treeProc31(int32_t value = 0);
    virtual int32_t treeProc33(int32_t node);           // deselects the node and what it holds
    virtual int32_t treeProc34(TarvTreeLabelProc proc); // the nodes' label procedure
    virtual int32_t treeProc35(int32_t value = 0);
    virtual int32_t treeProc36(int32_t value = 0);
    virtual int32_t treeProc37(int32_t value = 0);
    virtual int32_t treeProc38(int32_t value = 0);
    virtual int32_t treeProc39(int32_t value = 0);
    virtual int32_t treeProc40(int32_t value = 0);
    virtual int32_t treeProc41(int32_t value = 0);
    virtual int32_t treeProc42(TarvTreeChosenProc proc); // the node-chosen procedure
    virtual int32_t treeProc43(int32_t value = 0);
    virtual int32_t treeProc44(int32_t value = 0);
    virtual int32_t treeProc45(int32_t value = 0);
    virtual int32_t treeProc46(int32_t value = 0);
    virtual int32_t treeProc47(int32_t value = 0);
    virtual int32_t treeProc48(int32_t value = 0);
    virtual int32_t treeProc49(int32_t value = 0);
    virtual int32_t treeProc50(int32_t value = 0);
    virtual int32_t treeProc51(int32_t value = 0);
    virtual int32_t treeProc52(int32_t value = 0);
    virtual int32_t treeProc53(int32_t value = 0);
    virtual int32_t treeProc54(int32_t value = 0);
    virtual int32_t treeProc55(int32_t value = 0);
    virtual int32_t treeProc56(int32_t value = 0);
    virtual int32_t treeProc57(int32_t value = 0);
    virtual int32_t treeProc58(int32_t value = 0);
    virtual int32_t treeProc59(int32_t value = 0);
    virtual int32_t treeProc60(int32_t value = 0);
    virtual int32_t treeProc61(int32_t value = 0);
    virtual int32_t treeProc62(int32_t value = 0);
    virtual int32_t treeProc63(int32_t value = 0);
    virtual int32_t treeProc64(int32_t value = 0);
    virtual int32_t treeProc65(int32_t value = 0);
    virtual int32_t treeProc66(int32_t value = 0);
    virtual int32_t treeProc67(int32_t value = 0);
    virtual int32_t treeProc68(int32_t value = 0);
    virtual int32_t treeProc69(int32_t value = 0);
    virtual int32_t treeProc70(int32_t value = 0);
    virtual int32_t treeProc71(int32_t value = 0);
    virtual int32_t treeProc72(int32_t value = 0);
    virtual int32_t treeProc73(int32_t value = 0);
    virtual int32_t treeProc74(int32_t value = 0);
    virtual int32_t treeProc75(int32_t value = 0);
    virtual int32_t treeProc76(int32_t value = 0);
    virtual int32_t treeProc77(int32_t value = 0);
    virtual int32_t treeProc78(int32_t value = 0);
    virtual int32_t treeProc79(int32_t value = 0);
    virtual int32_t treeProc80(int32_t value = 0);
    virtual int32_t treeProc81(int32_t value = 0);
    virtual int32_t treeProc82(int32_t value = 0);
    virtual int32_t treeProc83(int32_t value = 0);
    virtual int32_t treeProc84(int32_t value = 0);
    virtual int32_t treeProc85(int32_t value = 0);
    virtual int32_t treeProc86(int32_t value = 0);
    virtual int32_t treeProc87(int32_t value = 0);
    virtual int32_t treeProc88(void* client); // client data of both procedures
    virtual int32_t treeProc89(int32_t value = 0);
    virtual int32_t treeProc90(int32_t value = 0);
    virtual int32_t treeProc101(int32_t node); // 1 when the node is expanded
    virtual int32_t treeProc102(int32_t value = 0);
    virtual int32_t treeProc104(int32_t value = 0);
    virtual int32_t treeProc103(int32_t value = 0);
    virtual int32_t treeProc91(int32_t value = 0);
    virtual int32_t treeProc92(int32_t value = 0);
    virtual int32_t treeProc93(int32_t value = 0);
    virtual int32_t treeProc94(int32_t value = 0);
    virtual int32_t treeProc95(int32_t value = 0);
    virtual int32_t treeProc96(int32_t value = 0);
    virtual int32_t treeProc97(int32_t value = 0);
    virtual int32_t treeProc98(int32_t value = 0);
    virtual int32_t treeProc105(int32_t value = 0);
    virtual int32_t treeProc106(int32_t value = 0);
    virtual int32_t treeProc107(int32_t value = 0);
    virtual int32_t treeProc108(int32_t value = 0);
    virtual int32_t treeProc109(int32_t value = 0);
    virtual int32_t treeProc110(int32_t value = 0);
    virtual int32_t treeProc111(int32_t value = 0);
    virtual int32_t treeProc112(int32_t value = 0);
    virtual int32_t treeProc113(int32_t value = 0);
    virtual int32_t treeProc114(int32_t value = 0);

    // New tree inside parent (tree entry 99); binds nothing.
    static TarvView create(TarvView parent, int32_t a, int32_t b);
    static TarvViewProcs treeProcs();

private:
    int32_t word(unsigned entry, int32_t value);
    template <class F> F entry(unsigned n) const;
};
