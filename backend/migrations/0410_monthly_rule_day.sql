-- A monthly rule keeps the day of month of its first run. Its day was read from the run just made,
-- so once a run fell on a short month's last day (the 31st moved to 28 February) every later run
-- stayed on that day; now it comes from the rule's first task, and from the run at hand only while
-- the rule has made none.

create or replace function pobi_meta.task_rule_next_run(p_rule public.task_recurrences, p_after timestamptz, p_zone text)
returns timestamptz
language plpgsql stable as $$
declare
  local_after timestamp := p_after at time zone p_zone;
  day date := local_after::date;
  anchor_day integer := extract(day from (coalesce(
    (select min(t.recurrence_run_at) from public.tasks t where t.recurrence_id = p_rule.id),
    p_rule.next_run_at) at time zone p_zone))::integer;
  step integer := greatest(p_rule.interval_n, 1);
  days integer[] := array(select distinct d from unnest(coalesce(p_rule.byweekday, '{}')) d where d between 1 and 7 order by d);
  candidate timestamp;
  month_start date;
  i integer;
begin
  if p_rule.freq = 'monthly' then
    month_start := date_trunc('month', day)::date;
    for i in 0 .. 1200 loop
      candidate := (month_start + make_interval(months => i * step))::date
                   + (least(anchor_day, extract(day from (date_trunc('month', month_start + make_interval(months => i * step))
                                                          + interval '1 month - 1 day'))::integer) - 1)
                   + p_rule.at_time;
      if (candidate at time zone p_zone) > p_after then
        return candidate at time zone p_zone;
      end if;
    end loop;
  elsif p_rule.freq = 'weekly' and cardinality(days) > 0 then
    for i in 0 .. 7 loop
      candidate := (day + i) + p_rule.at_time;
      if extract(isodow from candidate)::integer = any (days) and (candidate at time zone p_zone) > p_after then
        -- Past the week's last listed day, the next listed week is `interval` weeks on.
        if step > 1 and extract(isodow from candidate) <= extract(isodow from local_after) and i > 0 then
          candidate := candidate + make_interval(days => 7 * (step - 1));
        end if;
        return candidate at time zone p_zone;
      end if;
    end loop;
  else
    for i in 0 .. 400 loop
      candidate := (day + i * (case when p_rule.freq = 'weekly' then 7 else 1 end) * step) + p_rule.at_time;
      if (candidate at time zone p_zone) > p_after then
        return candidate at time zone p_zone;
      end if;
    end loop;
  end if;
  return ((day + 1) + p_rule.at_time) at time zone p_zone;
end $$;
