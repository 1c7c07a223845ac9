-- The assistant's search of the organisation's guides: pages and the text read from documents,
-- for the office of the caller's organisation only. Each hit carries the flat (or none for the
-- organisation guide), where it came from and a stretch of text around the first match.
create or replace function public.guide_search(p_query text) returns jsonb
language plpgsql stable security definer set search_path = public as $$
declare
  org uuid := public.current_org_id();
  q text := btrim(coalesce(p_query, ''));
  pattern text;
begin
  if auth.uid() is null or org is null or not coalesce(public.hk_manager(), false) then
    return jsonb_build_object('error', 'not_allowed');
  end if;
  if char_length(q) < 2 or char_length(q) > 200 then
    return '[]'::jsonb;
  end if;
  pattern := '%' || replace(replace(replace(q, '\', '\\'), '%', '\%'), '_', '\_') || '%';
  return coalesce((
    select jsonb_agg(jsonb_build_object('flat', h.flat, 'source', h.source, 'text', h.snippet) order by h.flat nulls first, h.source)
    from (
      select f.name as flat, 'page' as source,
             substr(p.body, greatest(1, strpos(lower(p.body), lower(q)) - 200), 600) as snippet
      from public.guide_pages p left join public.flats f on f.id = p.flat_id
      where p.org_id = org and p.body ilike pattern
      union all
      select f.name, coalesce(g.note, g.name),
             substr(t.content, greatest(1, strpos(lower(t.content), lower(q)) - 200), 600)
      from public.guide_file_texts t join public.guide_files g on g.id = t.file_id
      left join public.flats f on f.id = g.flat_id
      where t.org_id = org and g.org_id = org and t.content ilike pattern
      limit 20
    ) h), '[]'::jsonb);
end $$;
revoke all on function public.guide_search(text) from public;
grant execute on function public.guide_search(text) to authenticated;
