\connect shop
SET search_path = '';
CREATE TABLE public.t (id int PRIMARY KEY, name text);
COPY public.t (id, name) FROM stdin;
1	Ann
\.
CREATE TABLE public.u (t_id int);
ALTER TABLE ONLY public.u ADD CONSTRAINT u_t FOREIGN KEY (t_id) REFERENCES public.t(id);
DROP TABLE IF EXISTS public.v CASCADE;
ALTER TABLE public.u RENAME COLUMN t_id TO tid;
