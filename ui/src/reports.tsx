// The Reports view: what the calls of a period brought in. The service counts and words every
// figure; this screen only draws each chart with uPlot beside its table, which is the same figures
// for a screen reader and for copying, and lists the matters behind a bar or a table row.
import { useEffect, useRef, useState } from 'preact/hooks';
import uPlot from 'uplot';
import 'uplot/dist/uPlot.min.css';
import { call, ApiError } from './api';
import type { ReportAnswer, ReportBar, ReportListAnswer, ReportPeriodKey } from './models';

interface Props {
  onOpen: (id: string) => void;
}

// A chart: one bar per key, the count and, where the figures have one, the after-hours part drawn
// over it from the same base.
interface Chart {
  id: string;
  title: string;
  chart: string; // what reportMatters calls it
  bars: ReportBar[];
  count: (b: ReportBar) => number;
  countLabel: string;
  afterHours?: boolean;
  office?: boolean; // shade the firm's office hours
  clickable?: boolean;
}

const GOLD = '#B08D3F';
const GOLD_SOFT = '#E3CF9F';
const OFFICE = 'rgba(30, 127, 79, 0.08)';

function BarChart({ c, onBar }: { c: Chart; onBar: (key: string) => void }) {
  const box = useRef<HTMLDivElement>(null);
  useEffect(() => {
    const el = box.current;
    if (!el) return;
    const xs = c.bars.map((_, i) => i);
    const totals = c.bars.map((b) => c.count(b));
    const data: uPlot.AlignedData = c.afterHours ? [xs, totals, c.bars.map((b) => b.afterHours ?? 0)] : [xs, totals];
    const bars = uPlot.paths.bars!({ size: [0.7, 48], align: 0 });
    const series: uPlot.Series[] = [
      {},
      { label: c.countLabel, fill: c.afterHours ? GOLD_SOFT : GOLD, stroke: GOLD, paths: bars, points: { show: false } },
    ];
    if (c.afterHours) series.push({ label: 'After hours', fill: GOLD, stroke: GOLD, paths: bars, points: { show: false } });
    // A day's axis label drops its weekday ("Jan 5"); the table keeps it.
    const labels = c.bars.map((b) => (c.chart === 'day' ? b.label.split(', ')[1] ?? b.label : b.label));
    const width = Math.max(280, el.clientWidth || 420);
    // About one label per 64 px, so none runs into the next.
    const step = Math.max(1, Math.ceil((c.bars.length * 64) / width));
    const plot = new uPlot(
      {
        width,
        height: 180,
        legend: { show: false },
        cursor: { points: { show: false }, drag: { x: false, y: false } },
        scales: { x: { time: false, range: [-0.5, c.bars.length - 0.5] }, y: { range: (_u, _min, max) => [0, Math.max(1, max)] } },
        axes: [
          {
            splits: () => xs.filter((i) => i % step === 0),
            values: (_u, splits) => splits.map((i) => labels[i] ?? ''),
            size: 36,
            gap: 4,
          },
          { size: 52, incrs: [1, 2, 5, 10, 20, 50, 100, 200, 500, 1000, 2000, 5000, 10000] },
        ],
        series,
        hooks: c.office
          ? {
              drawClear: [
                (u: uPlot) => {
                  const ctx = u.ctx;
                  const first = c.bars.findIndex((b) => b.officeHour);
                  const last = c.bars.length - 1 - [...c.bars].reverse().findIndex((b) => b.officeHour);
                  if (first < 0) return;
                  const x0 = u.valToPos(first - 0.5, 'x', true);
                  const x1 = u.valToPos(last + 0.5, 'x', true);
                  ctx.save();
                  ctx.fillStyle = OFFICE;
                  ctx.fillRect(x0, u.bbox.top, x1 - x0, u.bbox.height);
                  ctx.restore();
                },
              ],
            }
          : {},
      },
      data,
      el,
    );
    const onClick = () => {
      const i = plot.cursor.idx;
      if (i != null && i >= 0 && i < c.bars.length && c.count(c.bars[i]) > 0) onBar(c.bars[i].key);
    };
    if (c.clickable !== false) plot.over.addEventListener('click', onClick);
    return () => {
      plot.over.removeEventListener('click', onClick);
      plot.destroy();
    };
  }, [c]);
  // Drawn for the eye; the table beside it says the same to everyone.
  return <div class="chart" ref={box} aria-hidden="true" data-chart={c.id} />;
}

function ChartSection({ c, onBar }: { c: Chart; onBar: (key: string) => void }) {
  const shown = c.bars.filter((b) => c.id === 'days' || c.id === 'hours' || c.count(b) > 0 || c.chart === 'area' || c.chart === 'status' || c.chart === 'decision');
  return (
    <section class="report-chart" aria-labelledby={`report-${c.id}`}>
      <h2 id={`report-${c.id}`}>{c.title}</h2>
      <div class="chart-and-table">
        {c.bars.length > 0 && <BarChart c={c} onBar={onBar} />}
        <table class="report-table" data-table={c.id}>
          <caption class="visually-hidden">{c.title}</caption>
          <thead>
            <tr>
              <th scope="col">{c.chart === 'day' ? 'Day' : c.chart === 'hour' ? 'Hour' : 'Item'}</th>
              <th scope="col">{c.countLabel}</th>
              {c.afterHours && <th scope="col">After hours</th>}
            </tr>
          </thead>
          <tbody>
            {shown.length === 0 && (
              <tr>
                <td colSpan={c.afterHours ? 3 : 2}>None in this period</td>
              </tr>
            )}
            {shown.map((b) => (
              <tr key={b.key} data-key={b.key}>
                <th scope="row">
                  {c.clickable !== false && c.count(b) > 0 ? (
                    <button type="button" class="link-button" onClick={() => onBar(b.key)}>
                      {b.label}
                    </button>
                  ) : (
                    b.label
                  )}
                </th>
                <td class="count">{c.count(b)}</td>
                {c.afterHours && <td class="count">{b.afterHours ?? 0}</td>}
              </tr>
            ))}
          </tbody>
        </table>
      </div>
    </section>
  );
}

export function Reports({ onOpen }: Props) {
  const [period, setPeriod] = useState<ReportPeriodKey>('this-month');
  const [from, setFrom] = useState('');
  const [to, setTo] = useState('');
  const [asked, setAsked] = useState<{ period: ReportPeriodKey; from: string; to: string }>({ period: 'this-month', from: '', to: '' });
  const [report, setReport] = useState<ReportAnswer | null>(null);
  const [error, setError] = useState<string | null>(null);
  const [list, setList] = useState<ReportListAnswer | null>(null);
  const listHeading = useRef<HTMLHeadingElement>(null);

  useEffect(() => {
    let live = true;
    setList(null);
    call<ReportAnswer>('report', asked)
      .then((r) => {
        if (!live) return;
        setReport(r);
        setError(null);
        if (asked.period !== 'custom') {
          setFrom(r.from);
          setTo(r.to);
        }
      })
      .catch((e) => live && setError(e instanceof ApiError ? e.message : String(e)));
    return () => {
      live = false;
    };
  }, [asked]);

  useEffect(() => {
    if (list) listHeading.current?.focus();
  }, [list]);

  const onBar = (chart: string) => (key: string) => {
    call<ReportListAnswer>('reportMatters', { ...asked, chart, key })
      .then(setList)
      .catch((e) => setError(e instanceof ApiError ? e.message : String(e)));
  };

  const charts: Chart[] = report
    ? [
        { id: 'days', title: 'Calls per day', chart: 'day', bars: report.days, count: (b) => b.calls ?? 0, countLabel: 'Calls', afterHours: true },
        { id: 'hours', title: 'Calls by hour of the day', chart: 'hour', bars: report.hours, count: (b) => b.calls ?? 0, countLabel: 'Calls', afterHours: true, office: true },
        { id: 'areas', title: 'By practice area', chart: 'area', bars: report.areas, count: (b) => b.matters ?? 0, countLabel: 'Matters' },
        { id: 'decisions', title: 'By qualification', chart: 'decision', bars: report.decisions, count: (b) => b.matters ?? 0, countLabel: 'Matters' },
        { id: 'statuses', title: 'By status now', chart: 'status', bars: report.statuses, count: (b) => b.matters ?? 0, countLabel: 'Matters' },
        { id: 'escalations', title: 'Escalations raised', chart: 'escalation', bars: report.escalations, count: (b) => b.escalations ?? 0, countLabel: 'Escalations' },
        { id: 'deadlines', title: 'Candidate deadlines by rule', chart: 'deadline', bars: report.deadlines, count: (b) => b.deadlines ?? 0, countLabel: 'Deadlines' },
        { id: 'conflicts', title: 'Conflict flags', chart: 'conflict', bars: report.conflicts, count: (b) => b.flags ?? 0, countLabel: 'Flags' },
      ]
    : [];

  return (
    <article class="reports" aria-labelledby="reports-title">
      <h1 id="reports-title">Reports</h1>
      <form
        class="report-period"
        onSubmit={(e) => {
          e.preventDefault();
          setAsked(period === 'custom' ? { period, from, to } : { period, from: '', to: '' });
        }}
      >
        <label class="field">
          <span>Period</span>
          <select
            value={period}
            onChange={(e) => {
              const next = (e.currentTarget as HTMLSelectElement).value as ReportPeriodKey;
              setPeriod(next);
              if (next !== 'custom') setAsked({ period: next, from: '', to: '' });
            }}
          >
            {(report?.periods ?? [{ key: 'this-month', label: 'This month' }]).map((p) => (
              <option key={p.key} value={p.key}>
                {p.label}
              </option>
            ))}
          </select>
        </label>
        {period === 'custom' && (
          <>
            <label class="field">
              <span>From</span>
              <input type="date" value={from} required onInput={(e) => setFrom((e.currentTarget as HTMLInputElement).value)} />
            </label>
            <label class="field">
              <span>To</span>
              <input type="date" value={to} required onInput={(e) => setTo((e.currentTarget as HTMLInputElement).value)} />
            </label>
            <button type="submit" class="button primary">Show</button>
          </>
        )}
      </form>
      {error && (
        <p class="error" role="alert">
          {error}
        </p>
      )}
      {report && (
        <>
          <p class="meta report-heading" data-testid="report-heading">
            {report.heading} · office hours {report.officeHours.text} ({report.timezone})
          </p>
          <dl class="report-figures">
            <div>
              <dt>Calls</dt>
              <dd data-figure="calls">{report.calls}</dd>
            </div>
            <div>
              <dt>After hours</dt>
              <dd data-figure="afterHours">
                {report.afterHours} ({report.afterHoursPercent}%)
              </dd>
            </div>
            <div>
              <dt>Call to engaged</dt>
              <dd data-figure="engaged">
                {report.engaged.percent}% ({report.engaged.matters} of {report.engaged.of})
              </dd>
            </div>
            <div>
              <dt>Call to first status change</dt>
              <dd data-figure="firstStatusChange">
                {report.firstStatusChange.median
                  ? `median ${report.firstStatusChange.median}, 90th percentile ${report.firstStatusChange.p90}`
                  : 'no change yet'}
              </dd>
            </div>
          </dl>
          {list && (
            <section class="report-list" aria-labelledby="report-list-heading">
              <h2 id="report-list-heading" tabIndex={-1} ref={listHeading}>
                {list.heading}
              </h2>
              <ul>
                {list.items.map((item) => (
                  <li key={item.id}>
                    <button type="button" class="report-matter" onClick={() => onOpen(item.id)}>
                      <span class="title-text">{item.title}</span>
                      <span class="rail-meta">{item.meta}</span>
                    </button>
                  </li>
                ))}
              </ul>
              {list.count > list.items.length && <p class="meta">The first {list.items.length} are listed.</p>}
            </section>
          )}
          {charts.map((c) => (
            <ChartSection key={c.id} c={c} onBar={onBar(c.chart)} />
          ))}
        </>
      )}
    </article>
  );
}
