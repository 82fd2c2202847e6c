// The results dashboard as other pages use it: the curve, the breakdown tables and the hands drawer for a scope.
export { PlayerDashboard, type PlayerDashboardProps, type PlayerDashboardScope } from './PlayerDashboard';
export type { ChartRow, HandsFilter, ResultRow } from './breakdownTypes';
export type { DashboardOpponent } from './queries';
