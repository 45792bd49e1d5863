// What the extension adds to PostgreSQL's planner: parallel nested loops
// over a materialised inner relation, and the planner support function that
// loads the module while a query that calls our functions is planned.
//
// PostgreSQL 15 tries a parallel nested loop only over the inner relation's
// own paths. Over the small table of models that is a scan of its heap for
// every outer row, which never beats the serial nested loop over a
// materialised inner: the join, and with it every scoring call above it,
// stays above the Gather however costly the calls are. Offering the same
// loop over a Material of the inner's cheapest parallel-safe path lets the planner weigh
// the parallel join by its cost; a plan changes only where it is cheaper,
// and the rows are the same.
//
// Thread safety: a backend plans on one thread; the hook is set once, when
// the module is loaded.
#include "QRXPgHost.h"

extern "C" {
#include "executor/executor.h"
#include "nodes/pathnodes.h"
#include "optimizer/cost.h"
#include "optimizer/pathnode.h"
#include "optimizer/paths.h"
}

namespace {

set_join_pathlist_hook_type previousJoinHook = nullptr;

// The cases in which PostgreSQL itself considers a parallel nested loop: an
// outer relation with partial paths, a joinrel that may run in workers, no
// lateral references (partial paths are never parameterised), and a join
// whose rows a partial outer cannot make wrong (not unique-ified on the
// outer side, not right or full). A unique-ified inner needs its own path.
bool mayAddParallelLoop(RelOptInfo* joinrel, RelOptInfo* outerrel, JoinType jointype) {
  if (!enable_material || !joinrel->consider_parallel || outerrel->partial_pathlist == NIL ||
      !bms_is_empty(joinrel->lateral_relids))
    return false;
  return jointype == JOIN_INNER || jointype == JOIN_LEFT || jointype == JOIN_SEMI ||
         jointype == JOIN_ANTI;
}

void addMaterialisedParallelLoops(PlannerInfo* root, RelOptInfo* joinrel, RelOptInfo* outerrel,
                                  RelOptInfo* innerrel, JoinType jointype,
                                  JoinPathExtraData* extra) {
  if (!mayAddParallelLoop(joinrel, outerrel, jointype)) return;
  // Each worker materialises the whole inner: its path must be safe to run
  // there, take no parameter from the outer side, and not already keep its
  // rows. The cheapest such path, which need not be the cheapest path of
  // all (that may be a Gather of the inner's own parallel scan).
  Path* inner = nullptr;
  ListCell* at;
  foreach (at, innerrel->pathlist) {
    Path* p = static_cast<Path*>(lfirst(at));
    if (!p->parallel_safe || p->param_info != nullptr || ExecMaterializesOutput(p->pathtype))
      continue;
    if (inner == nullptr || p->total_cost < inner->total_cost) inner = p;
  }
  if (inner == nullptr) return;
  Path* material = reinterpret_cast<Path*>(create_material_path(innerrel, inner));
  ListCell* lc;
  foreach (lc, outerrel->partial_pathlist) {
    Path* outer = static_cast<Path*>(lfirst(lc));
    List* pathkeys = build_join_pathkeys(root, joinrel, jointype, outer->pathkeys);
    JoinCostWorkspace workspace;
    initial_cost_nestloop(root, &workspace, jointype, outer, material, extra);
    if (!add_partial_path_precheck(joinrel, workspace.total_cost, pathkeys)) continue;
    add_partial_path(joinrel,
                     reinterpret_cast<Path*>(create_nestloop_path(
                         root, joinrel, jointype, &workspace, extra, outer, material,
                         extra->restrictlist, pathkeys, nullptr)));
  }
}

void joinPathlist(PlannerInfo* root, RelOptInfo* joinrel, RelOptInfo* outerrel,
                  RelOptInfo* innerrel, JoinType jointype, JoinPathExtraData* extra) {
  if (previousJoinHook != nullptr)
    previousJoinHook(root, joinrel, outerrel, innerrel, jointype, extra);
  addMaterialisedParallelLoops(root, joinrel, outerrel, innerrel, jointype, extra);
}

}  // namespace

extern "C" QRX_PG_EXPORT void _PG_init(void);
void _PG_init(void) {
  previousJoinHook = set_join_pathlist_hook;
  set_join_pathlist_hook = joinPathlist;
}

// The support function of the costed functions. The planner calls it while
// it simplifies a query's expressions, before it plans the joins, so the
// first query of a session that calls a scoring function is planned with the
// hook too (a module is otherwise loaded only when its functions run). It
// answers no request: the declared cost and the plain call stand.
extern "C" QRX_PG_EXPORT Datum qrxpg_planner_support(PG_FUNCTION_ARGS);
extern "C" QRX_PG_EXPORT const Pg_finfo_record* pg_finfo_qrxpg_planner_support(void);
const Pg_finfo_record* pg_finfo_qrxpg_planner_support(void) {
  static const Pg_finfo_record info = {1};
  return &info;
}
Datum qrxpg_planner_support(PG_FUNCTION_ARGS) {
  (void)fcinfo;
  PG_RETURN_POINTER(nullptr);
}
