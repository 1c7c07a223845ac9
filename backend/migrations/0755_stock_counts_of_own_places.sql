-- A count is changed only at a place the member counts, before and after the change: a housekeeper no
-- longer takes a count of the handymen's store over to one of her own places.
drop policy if exists stock_counts_update on public.stock_counts;
create policy stock_counts_update on public.stock_counts for update to authenticated
  using (org_id = (select public.current_org_id())
         and exists (select 1 from public.stock_locations l
                     where l.id = location_id and public.stock_place_is_mine(l.audience)))
  with check (org_id = (select public.current_org_id())
              and exists (select 1 from public.stock_locations l
                          where l.id = location_id and public.stock_place_is_mine(l.audience)));
