-- A clock-in two hours ahead of a planned shift counted as attending it even when its worker clocked
-- out again before the plan began: such a shift was never marked missed and read "On time". A
-- clocked shift now counts for a plan only while it runs or when it ends after the plan's start.
create or replace function pobi_meta.plan_clocked_in(p_plan public.planned_shifts) returns boolean
language sql stable security definer set search_path = public as $$
  select exists (select 1 from public.shifts s
                 where s.worker_id = p_plan.worker_id
                   and (s.planned_shift_id = p_plan.id
                        or s.clock_in_at between p_plan.starts_at - interval '2 hours' and p_plan.ends_at)
                   and (s.clock_out_at is null or s.clock_out_at > p_plan.starts_at))
$$;
